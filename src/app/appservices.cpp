/*
 * Keeps the process-wide pointer to the registered services; it is not owned here.
 */
#include "app/appservices.h"

namespace {
CAppServices* g_pServices = nullptr;
}

CAppServices* GetAppServices() { return g_pServices; }

CAppServices* SetAppServices(CAppServices* services) {
    CAppServices* previous = g_pServices;
    g_pServices = services;
    return previous;
}
