#pragma once
// What the documents need of the application object: its live devices (the
// in-use objects of a live document and the settings the settings file holds)
// and the last measurement file. The application registers itself at start-up
// with SetAppServices; tests register a fake. Without one, live documents have
// no live objects and fall back on their own copies.
#include <string>

class CAdc;
class CFunGen;
class CLockInAmplifier;
class CVibController;
class CVideoImage;

class CAppServices {
public:
    virtual ~CAppServices() = default;

    // The live devices; nullptr when the application has none (yet).
    virtual CVibController* GetLiveVibController() = 0;
    // The live acquisition board, which is also the live settings record; its
    // virtual Load validates what it reads and configures the board.
    virtual CAdc* GetLiveAdc() = 0;
    virtual CFunGen* GetLiveFunGen() = 0;
    virtual CVideoImage* GetLiveVideo() = 0;
    virtual CLockInAmplifier* GetLiveLockIn() = 0;

    // TRUE in lock-in acquisition mode.
    virtual bool IsLockInMode() const = 0;
    // A scan file was created: the application remembers it as its last
    // measurement file (offered again when acquisition mode is left).
    virtual void SetLastMeasurementFile(const std::string& path) = 0;
};

// The registered services, nullptr when none are.
CAppServices* GetAppServices();
// Registers `services` (nullptr removes them); returns the previous ones.
CAppServices* SetAppServices(CAppServices* services);
