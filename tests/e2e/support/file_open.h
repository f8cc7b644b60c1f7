#pragma once
// File Open as the end-to-end tests drive it, with or without the station.
#include <gtest/gtest.h>

#include <string>

#include "app/mainfrm.h"
#include "app/tav.h"
#include "app/tavdoc.h"
#include "platform/ui/command_ids.h"
#include "platform/ui/loop.h"
#include "platform/ui/message.h"
#include "platform/ui/modal.h"

namespace e2e {

// File Open answered with `path`; the document then active (whichever it
// is), or nullptr.
inline CTavDoc* OpenThroughFileOpen(CTavApp& app, const std::string& path) {
    {
        plat::ModalScript script;
        script.answerFile(path);
        app.m_pMainFrame->send(plat::msg::Command, plat::cmd::FileOpen, 0);
        EXPECT_TRUE(script.ok()) << path;
    }
    plat::pumpEvents();
    return dynamic_cast<CTavDoc*>(app.m_pMainFrame->activeDocument());
}

} // namespace e2e
