#pragma once
// CAcqPage: base of every page of the acquisition sheet. It adds to the
// framework's page an enabled flag with a snapshot, and the five operations
// through which the sheet builds its page set, snapshots the pages before
// its run, restores them after a cancel, lets each page recompute whether it
// is enabled and lets a page write its values to the per-user profile. The
// operations work on members, so a page that was never shown takes part too.
//
// Pages never call one another: they share the profile section
// "AcqProperties\General" (written by the General page) and tell the sheet
// through UM_ACQ_PAGES_CHANGED and UM_ACQ_PAGE_APPLIED.
#include "app/resource.h"
#include "platform/base/types.h"
#include "platform/ui/message.h"
#include "platform/ui/propsheet.h"

class CTavApp;

// A page changed the page set (fast scan switched) / left the General page.
constexpr u32 UM_ACQ_PAGES_CHANGED = plat::msg::App + 0x15;
constexpr u32 UM_ACQ_PAGE_APPLIED = plat::msg::App + 0x16;

// The per-user section the pages share.
inline constexpr const char* kAcqGeneralSection = "AcqProperties\\General";

class CAcqPage : public plat::PropertyPage {
public:
    explicit CAcqPage(int templateId) : PropertyPage(templateId) {}

    virtual bool IsPageEnabled() const { return m_bPageEnabled; }
    virtual void SaveState() { m_bSavedPageEnabled = m_bPageEnabled; }
    // restore: back to the snapshot (FALSE answered); else whether the page's
    // values differ from it.
    virtual bool RestoreState(bool restore);
    virtual void UpdatePageEnable() {}
    virtual void ExchangeProfile(bool save) {}

    // The framework's activation: the controls show the members.
    bool onSetActive() override;

    // The application whose live devices the page reads (set by the sheet).
    CTavApp* m_pApp = nullptr;
    bool m_bPageEnabled = true;
    bool m_bSavedPageEnabled = true;

protected:
    // The live board is the XR470 board.
    bool IsXr470() const;
    // "FastScan" and "ChannelSelect" of the shared section.
    static int ProfileFastScan();
    static int ProfileChannelSelect();
    // Controls into members (validated) and back; nothing while the page has
    // no window.
    bool TakeValues();
    void LoadControls();
};
