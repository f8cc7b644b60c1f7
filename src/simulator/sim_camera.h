#pragma once
// The simulated video camera on the serial line: a VISCA camera at address 1
// on the far end of a pseudo-terminal (plat::PseudoTerminal), whose slave the
// station maps to the machine-wide "Camera"/"Port" (COM1 by default). It
// answers from a serial pump (plat::addSerialPump), which runs while a port
// waits, and from service().
//
// Packets are 3 to 16 bytes: 0x81 (to camera 1), the category (0x01 command,
// 0x09 inquiry), the body, 0xFF. Packets to other cameras are ignored. A
// command is answered with ACK 90 41 FF and completion 90 51 FF once it has
// taken effect; an inquiry with 90 50 <value> FF; an unknown packet, a packet
// without its terminator after 16 bytes or a value byte with its high half
// set with the syntax error 90 60 02 FF (nothing changes).
//
//   body (hex)         command                      inquiry reply
//   04 38 02|03|10     focus auto | manual | toggle  02 auto, 03 manual
//   04 47 0p 0q 0r 0s  zoom position                 0p 0q 0r 0s
//   04 48 0p 0q 0r 0s  focus position                0p 0q 0r 0s
//   04 39 pp           exposure mode (00 full auto, 03 manual, 0A shutter
//                      priority, 0B iris priority, 0D bright)       pp
//   04 3E 02|03        exposure compensation on | off               02 | 03
//   04 4A 0p 0q 0r 0s  shutter position              0p 0q 0r 0s
//   04 4B 0p 0q 0r 0s  iris position                 0p 0q 0r 0s
//   04 4C 0p 0q 0r 0s  gain position                 0p 0q 0r 0s
//   04 4E 0p 0q 0r 0s  exposure compensation position 0p 0q 0r 0s
//   04 35 pp           white balance (00 auto, 01 indoor, 02 outdoor,
//                      03 one push, 05 manual)                      pp
// Inquiries are the first four bytes of the command with 09 in place of 01.
//
// Faults ("Simulator\Camera"/"Fault"): "off" (the camera is switched off:
// nothing is answered, nothing changes), "garbled" (every reply arrives with
// a wrong first byte, 0xA0); "missing" or "Present"=0 installs no camera.
#include <memory>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/devices/serial.h"

namespace sim {

struct CameraOptions {
    bool switchedOff = false;
    bool garbled = false;

    // "Simulator\Camera": "Fault".
    static CameraOptions fromSettings();
};

struct CameraState {
    u16 zoom = 0;
    u16 focus = 0;
    bool autofocus = true;
    u8 exposureMode = 0x00;          // full auto
    bool exposureCompensation = false;
    u16 shutter = 0;
    u16 iris = 0;
    u16 gain = 0;
    u16 exposureOffset = 0;          // the compensation position as sent
    u8 whiteBalance = 0x00;          // auto
    bool operator==(const CameraState&) const = default;
};

class SimCamera {
public:
    explicit SimCamera(const CameraOptions& options = CameraOptions());

    // Creates the pseudo-terminal; false when the system gives none.
    bool open();
    const std::string& portPath() const { return pty_.slavePath(); }

    // Takes every byte that has arrived and answers the complete packets;
    // returns once the replies wait at the port.
    void service();
    // The serial pump: service(), and when nothing had arrived, once more
    // after a bounded wait of a millisecond for bytes a port has just written.
    void pump();
    // service() until at least `bytes` more bytes have arrived or `ms`
    // milliseconds of real time have passed (tests: the kernel moves bytes
    // across a pseudo-terminal a moment after they were written).
    void serviceFor(size_t bytes, int ms);

    const CameraState& state() const { return state_; }
    CameraOptions& options() { return options_; }
    size_t bytesReceived() const { return received_; }
    int packetsAnswered() const { return answered_; }

private:
    void packet(const std::vector<u8>& p);
    void command(const std::vector<u8>& p);
    void inquiry(const std::vector<u8>& p);
    void reply(std::vector<u8> bytes);
    void syntaxError() { reply({0x90, 0x60, 0x02, 0xFF}); }

    CameraOptions options_;
    plat::PseudoTerminal pty_;
    CameraState state_;
    std::vector<u8> pending_;   // bytes of the packet in progress
    size_t received_ = 0;
    int answered_ = 0;
};

// Installs the camera when "Simulator\Camera" is present and the machine-wide
// "Camera"/"Port" names a port (not "None"): maps the port to the camera's
// pseudo-terminal and registers its pump. Returns it (nullptr otherwise).
std::shared_ptr<SimCamera> installCameraSimulator();
void uninstallCameraSimulator();
// The installed camera (nullptr when none).
std::shared_ptr<SimCamera> simCamera();

} // namespace sim
