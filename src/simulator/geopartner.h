#pragma once
// The simulated geometry-measurement partner program: it offers
// "GEM_SERVICE"/"GEM_TOPIC" and speaks the partner's side of the DDE link. On
// "ACQ_START3D" it fetches the program's info record and one snapshot per
// geometry step before it acknowledges, then announces "ACQ_READY3D" and
// serves its 3-D data; image acquisition and the calibrations likewise.
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/dde/dde.h"

class CGeoPartner {
public:
    struct Settings {
        u16 imageSteps = 3;
        u16 geometrySteps = 4;
        u16 status = 1;              // status word of the info record
        std::string statusText = "Partner ready";
        bool unterminatedText = false;   // fills the whole text field, no zero
        size_t infoSize = 1258;      // a wrong size tests the program's check
        u16 linkId = 100;
        bool autofocus = true, autoExposure = false;
        double iris = 5.6, gain = 6.0, exposure = 2.0;
        // Requests of "I_ACQ_GEMINFO" are answered only after this many
        // milliseconds of real time (0: at once).
        int infoDelayMs = 0;
        size_t geometryRecords = 20;   // records of the 3-D data
        long geometryBytes = -1;       // the 3-D data cut or padded to this size (-1: as made)
    };

    explicit CGeoPartner(const Settings& settings);
    ~CGeoPartner();
    // Registers the service; false when that fails.
    bool Start();
    // What the program sent, in order (execute strings), and the snapshots it served.
    const std::vector<std::string>& Commands() const { return m_Commands; }
    int Snapshots() const { return m_nSnapshots; }
    bool InfoSeen() const { return m_bInfoSeen; }

    std::vector<u8> InfoRecord() const;
    std::vector<u8> GeometryData() const;

private:
    plat::dde::Answer callback(const plat::dde::Transaction& t);
    bool connectBack();
    void announce(const char* command);
    void fetchSnapshots(int count);

    Settings m_Settings;
    plat::dde::Instance m_Dde;
    plat::dde::Conv m_Back = 0;   // our conversation with the program
    std::vector<std::string> m_Commands;
    int m_nSnapshots = 0;
    bool m_bInfoSeen = false;
};
