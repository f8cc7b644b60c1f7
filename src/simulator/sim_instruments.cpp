/*
 * Builds the simulated bus instruments from the machine settings, attaches them to the GPIB bus
 * and takes them off again. For a device that is present, installing turns its fault word into
 * option flags, creates the instrument and attaches it at the address from a settings section
 * without the simulator prefix. One shared record keeps the pointers and addresses: the accessors
 * hand out its pointers, and uninstalling uses it to find what to detach.
 */
#include "simulator/sim_instruments.h"

#include <cctype>
#include <sstream>

#include "acquisition/vib_ranges.h"
#include "platform/base/text.h"
#include "platform/devices/gpib.h"
#include "platform/system/settings.h"
#include "simulator/station.h"

namespace sim {

namespace {

struct Attached {
    std::shared_ptr<SimVibController> vib;
    std::shared_ptr<SimLockIn> lockIn;
    std::shared_ptr<SimHp33120a> generator;
    // -1 stands for "not attached"; detachAt ignores negative addresses.
    int vibAddress = -1, lockInAddress = -1, generatorAddress = -1;
};

Attached& attached() {
    // Created at the first call, so it does not depend on the order in which statics of other
    // files are initialised.
    static Attached a;
    return a;
}

std::string section(std::string_view device) { return "Simulator\\" + std::string(device); }

void detachAt(int address) {
    if (address >= 0) plat::GpibBus::instance().detach(address);
}

} // namespace

std::string instrumentFault(std::string_view device) { return faultSetting(device); }

void installInstruments() {
    // A repeated install starts from an empty record; otherwise an instrument whose address
    // setting has changed would stay on the bus at its old address.
    uninstallInstruments();
    auto& store = plat::machineSettings();
    Attached& a = attached();

    if (devicePresent("VibController")) {
        SimVibController::Options o;
        const std::string fault = instrumentFault("VibController");
        o.switchedOff = fault == "off";
        o.mismatch = fault == "mismatch";
        o.overRange = fault == "overrange";
        o.olderController = store.getInt(section("VibController"), "Older", 0) != 0;
        std::stringstream ranges(store.getString(section("VibController"), "Ranges", "1,5,10,25,125,1000"));
        std::string item;
        std::vector<int> codes;
        // Codes keep the order of the setting. An entry that is not a number reads as 0, and an
        // entry whose code comes back as 0 is dropped.
        while (std::getline(ranges, item, ','))
            if (const int code = vibranges::codeOfRange(std::atoi(item.c_str()))) codes.push_back(code);
        o.rangeCodes = codes;
        a.vib = std::make_shared<SimVibController>(o);
        a.vibAddress = store.getInt("VibController", "IEEE-Address", 5);
        plat::GpibBus::instance().attach(a.vibAddress, a.vib);
    }
    if (devicePresent("LockIn")) {
        SimLockIn::Options o;
        const std::string fault = instrumentFault("LockIn");
        o.switchedOff = fault == "off";
        o.mismatch = fault == "mismatch";
        // Either word sets the overload, so "overrange" works here as it does for the vibrometer
        // controller.
        o.overload = fault == "overload" || fault == "overrange";
        a.lockIn = std::make_shared<SimLockIn>(o);
        a.lockInAddress = store.getInt("Lock In Amplifier", "IEEE-Address", 6);
        plat::GpibBus::instance().attach(a.lockInAddress, a.lockIn);
    }
    if (devicePresent("Generator")) {
        SimHp33120a::Options o;
        const std::string fault = instrumentFault("Generator");
        o.switchedOff = fault == "off";
        o.garbled = fault == "garbled";
        // Text that does not scan as a finite number falls back to 10.0, the same value as an
        // unset entry.
        o.maxAmplitude =
            plat::scanFiniteNumber(store.getString(section("Generator"), "MaxAmplitude", "10.0").c_str()).value_or(10.0);
        o.slots = store.getInt(section("Generator"), "Slots", 4);
        a.generator = std::make_shared<SimHp33120a>(o);
        a.generatorAddress = store.getInt("Generator", "IEEE-Address", 10);
        plat::GpibBus::instance().attach(a.generatorAddress, a.generator);
    }
}

void uninstallInstruments() {
    Attached& a = attached();
    // Only what this installer attached, and only while it is still there.
    auto& bus = plat::GpibBus::instance();
    if (a.vib && bus.instrumentAt(a.vibAddress) == a.vib) detachAt(a.vibAddress);
    if (a.lockIn && bus.instrumentAt(a.lockInAddress) == a.lockIn) detachAt(a.lockInAddress);
    if (a.generator && bus.instrumentAt(a.generatorAddress) == a.generator) detachAt(a.generatorAddress);
    // Drops this record's share of ownership and resets the addresses; a caller still holding a
    // pointer from an accessor keeps that instrument alive.
    a = Attached();
}

std::shared_ptr<SimVibController> simVibController() { return attached().vib; }
std::shared_ptr<SimLockIn> simLockIn() { return attached().lockIn; }
std::shared_ptr<SimHp33120a> simGenerator() { return attached().generator; }

} // namespace sim
