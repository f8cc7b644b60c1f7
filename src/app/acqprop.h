#pragma once
// CAcqPropSheet: the modal "Acquisition Properties" sheet in which every
// acquisition setting is edited: the live board's settings record, the
// vibrometer controller, the lock-in amplifier and the function generator.
// It shows the pages that fit the application's mode and the fast-scan
// switch, copies the live settings into the pages before it opens and, on
// OK, applies the pages to the devices with their cross-checks.
//
// Applying is all or nothing: the new settings are worked out on copies,
// then the devices take them one after the other; a device that fails puts
// every device already changed back to its previous settings, and the
// error id is thrown for the application to report (nothing restarts on
// settings that did not take effect). Cancel changes no device.
#include <vector>

#include "acquisition/fungen.h"
#include "acquisition/lockin.h"
#include "acquisition/vibromet.h"
#include "app/acqpage_calib.h"
#include "app/acqpage_fft.h"
#include "app/acqpage_freq.h"
#include "app/acqpage_gen.h"
#include "app/acqpage_general.h"
#include "app/acqpage_rms.h"
#include "app/acqpage_trigger.h"
#include "common/adc.h"
#include "platform/ui/propsheet.h"

class CTavApp;

class CAcqPropSheet : public plat::PropertySheet {
public:
    // The sheet's script id: the caption's string id.
    static constexpr int IDD = 4612;
    static constexpr int IDS_TIME_DATA_NO_AVERAGING = 6032;
    static constexpr int IDS_COMPLEX_NEEDS_REFERENCE = 6212;
    static constexpr int IDS_FILTER_NOT_ANTIALIAS = 6067;
    static constexpr int IDS_RANGE_LIMITS_BANDWIDTH = 6021;
    static constexpr int IDS_RANGE_LIMITS_FREQUENCY = 6071;

    CAcqPropSheet(CTavApp& app, int captionId, plat::Window* parent, int startPage);
    ~CAcqPropSheet() override;

    int DoModal();
    int GetLastActivePage() const { return m_nLastActivePage; }

    void BuildPages();
    void UpdateAllPageEnables();
    void SaveAllPageStates();
    bool RestoreAllPageStates(bool restore);
    void ToPages();
    // Applies the pages to the live devices; throws the error id of a device
    // that failed, after the devices are back on their previous settings.
    void FromPages();

    // The pages of the current mode, in the order the sheet walks them.
    std::vector<CAcqPage*> ModePages();

    // Encodings between page indexes and device values.
    static int VibRangeIndex(int mmPerSV);
    static int VibRangeOfIndex(int index);
    static int TrackingIndex(int tracking);
    static int TrackingOfIndex(int index);
    static int SensitivityIndex(int device);
    static int SensitivityOfIndex(int index);
    static int TimeConstantIndex(int device);

    int m_nLastActivePage = 0;
    CAcqPageCalib m_PageCalib;
    CAcqPageFft m_PageFft;
    CAcqPageFrame m_PageFrame;
    CAcqPageFreq m_PageFreq;
    CAcqPageGeneral m_PageGeneral;
    CAcqPageGenerator m_PageGenerator;
    CAcqPageLockIn m_PageLockIn;
    CAcqPageRms m_PageRms;
    CAcqPageTrigger m_PageTrigger;
    CAcqPageVib m_PageVib;

private:
    // What OK is about to give the devices, worked out before any of them
    // takes it.
    struct Pending {
        CAdc adc;
        CVibController vib;
        CLockInAmplifier lockIn;
        bool autoRemeasure = false;
    };

    void AdcToPages();
    void GeneratorToPage();
    void VibToPage();
    void LockInToPage();
    void PagesToAdc(Pending& next);
    void PageToVib(Pending& next, double& frequency);
    void PageToLockIn(Pending& next);
    void PageToGenerator(CFunGen& next);
    void CommitAdc(const CAdc& next);
    bool AskRectangleWindows();
    void BroadcastSettingsChanged();
    bool IsLockInMode() const;
    bool FastScan() const { return m_PageGeneral.m_bFastScan != 0; }

    CTavApp& m_app;
};
