/*
 * Replaces the layer's dialog lookup or trace sink while an object lives and restores the saved
 * one in its destructor. The lookup is a plain function pointer that cannot carry an object, so
 * HiddenTemplates keeps its state in file-wide variables and is meant for one instance at a time.
 */
#include "support/resource_faults.h"

#include <algorithm>
#include <utility>

namespace {

std::vector<int> g_hidden;
const plat::res::DialogDef* (*g_dialogs)(int) = nullptr;

const plat::res::DialogDef* visibleDialog(int id) {
    if (std::find(g_hidden.begin(), g_hidden.end(), id) != g_hidden.end()) return nullptr;
    return g_dialogs ? g_dialogs(id) : nullptr;
}

} // namespace

HiddenTemplates::HiddenTemplates(std::vector<int> ids) : saved_(plat::res::installed()) {
    g_hidden = std::move(ids);
    g_dialogs = saved_.dialog;
    plat::res::Tables tables = saved_;
    tables.dialog = &visibleDialog;
    plat::res::install(tables);
}

HiddenTemplates::~HiddenTemplates() {
    plat::res::install(saved_);
    g_hidden.clear();
    g_dialogs = nullptr;
}

TraceCapture::TraceCapture()
    : saved_(plat::setDebugTraceSink([this](std::string_view text) { text_.append(text); })) {}

TraceCapture::~TraceCapture() { plat::setDebugTraceSink(std::move(saved_)); }
