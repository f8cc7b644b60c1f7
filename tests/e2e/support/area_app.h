#pragma once
// The program started with its area view and driven by its commands as the
// menus send them, for the tests of files opened through File Open.
#include <gtest/gtest.h>

#include <string>

#include "app/mainfrm.h"
#include "app/support/tavapp_bench.h"
#include "app/tavdoc.h"
#include "areaview/areawiring.h"
#include "e2e/support/file_open.h"
#include "platform/ui/command.h"
#include "platform/ui/message.h"
#include "platform/ui/modal.h"

class AreaAppTest : public TavAppTest {
protected:
    void SetUp() override {
        TavAppTest::SetUp();
        InstallAreaView();
        ASSERT_TRUE(Start());
    }
    CTavDoc* Open(const std::string& path) { return e2e::OpenThroughFileOpen(*app, path); }
    void Command(u32 id) { app->m_pMainFrame->send(plat::msg::Command, id, 0); }
    // As the menu sees it: through the main frame to the active window.
    bool Offered(u32 id) {
        plat::CmdUI ui(id);
        return app->m_pMainFrame->routeCommand(id, &ui) && ui.handled && ui.enabled();
    }
    // The message a script was asked for, by its position.
    static std::string TextOf(const plat::ModalScript& script, size_t i) {
        return i < script.asked().size() ? script.asked()[i].text : std::string();
    }
};
