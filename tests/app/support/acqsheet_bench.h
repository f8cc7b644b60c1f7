#pragma once
// Shared by the acquisition sheet's tests: the program started on the
// simulated station (PC430 unless a board is named), and the sheet run
// modally under a script with the pages shown.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/acqprop.h"
#include "app/resource.h"
#include "app/support/tavapp_bench.h"
#include "platform/ui/modal.h"

class AcqSheetTest : public TavAppTest {
protected:
    void StartOn(const char* board = nullptr) {
        if (board) SetMachine("Computer Hardware", "ADC_Board", board);
        ASSERT_TRUE(Start({"-Embedding"}));
        board_ = app->m_pAdcBoard;
    }
    std::unique_ptr<CAcqPropSheet> NewSheet(int start = 0) {
        return std::make_unique<CAcqPropSheet>(*app, IDS_ACQ_PROPERTIES, nullptr, start);
    }
    static std::vector<std::string> Captions(const CAcqPropSheet& s) {
        std::vector<std::string> c;
        for (int i = 0; i < s.pageCount(); ++i) c.push_back(s.page(i)->caption());
        return c;
    }
    // Runs a sheet modally; `edit` works on the shown sheet and answers the
    // button to press. Further answers (messages) go into `script` after it.
    int RunSheet(plat::ModalScript& script, std::function<int(CAcqPropSheet&)> edit, int start = 0,
                 std::function<void()> moreAnswers = {}) {
        auto sheet = NewSheet(start);
        script.answerDialog(CAcqPropSheet::IDD, [&](plat::Window& w) { return edit(dynamic_cast<CAcqPropSheet&>(w)); });
        if (moreAnswers) moreAnswers();
        lastPage = -1;
        const int r = sheet->DoModal();
        lastPage = sheet->GetLastActivePage();
        return r;
    }
    // Shows the page with the caption `caption`.
    static CAcqPage& Show(CAcqPropSheet& s, const std::string& caption) {
        if (!s.isVisible()) s.show(true);
        for (int i = 0; i < s.pageCount(); ++i)
            if (s.page(i)->caption() == caption) {
                EXPECT_TRUE(s.setActivePage(i)) << caption;
                s.page(i)->show(true);
                return *dynamic_cast<CAcqPage*>(s.page(i));
            }
        ADD_FAILURE() << "no page " << caption;
        return *dynamic_cast<CAcqPage*>(s.page(0));
    }
    static plat::ComboBox& Combo(plat::Dialog& d, int id) { return *d.itemAs<plat::ComboBox>(id); }
    static std::vector<std::string> Entries(plat::Dialog& d, int id) {
        std::vector<std::string> e;
        plat::ComboBox& c = Combo(d, id);
        for (int i = 0; i < c.getCount(); ++i) e.push_back(c.getLBText(i));
        return e;
    }

    CAdcBoard* board_ = nullptr;
    int lastPage = -1;
};

