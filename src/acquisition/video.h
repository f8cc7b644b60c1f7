#pragma once
// The video image and the scanner geometry.
//
// CVideoImage ties together three coordinate systems: points of the video
// image of the test object (relative, 0..1, x to the right, y downwards), the
// deflection angles of the two scanner mirrors, and the signed 16-bit counts
// the mirror outputs take. It holds the still image, the scan rectangle, the
// six coefficients of the transform from image points to the tangents of the
// beam angles
//     tx = T0 + T2 x + T3 y,   ty = T1 + T4 x + T5 y,
// the present beam position with the time and settle time of its last move,
// the scanner's wiring and the angle-correction factor of the present beam
// direction. Every beam movement goes through MoveBeamTo (video_beam.cpp).
//
// CLiveVideo is the application's one live instance: it also drives the
// video capture board (or shows a still picture without one), grabs frames
// and aligns the scanner with the picture by a least-squares fit of
// calibration points (video_live.cpp).
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/dib.h"
#include "platform/base/geometry.h"
#include "platform/base/types.h"

class CBinIStream;
class CBinOStream;
class CDacBoard;
class CAdcBoard;

// Radians per count per degree of maximum deflection: pi / (180 x 32768).
extern const double g_dCountScale;

class CVideoImage {
public:
    struct ScanRect {
        float left = 0.25f, top = 0.25f, right = 0.75f, bottom = 0.75f;
    };

    CVideoImage();
    virtual ~CVideoImage();
    CVideoImage(const CVideoImage&) = delete;
    CVideoImage& operator=(const CVideoImage&) = delete;

    // --- the video source (the live image overrides these) ----------------------
    // A width x height grey picture, rows packed; base: nothing.
    virtual void GrabGreyFrame(u8* buffer, int width, int height);
    // Size of the pictures the source delivers; base: 0 x 0.
    virtual void GetFrameSize(int& width, int& height);
    virtual int IsOverlayActive();
    virtual void SetOverlayRect(const plat::Rect& rect);
    // The present video picture into the image; base: nothing.
    virtual void GrabFrame();
    // Writes the image as a BMP file image; base: the stored image.
    virtual int WriteImage(CBinOStream& out);

    // --- settings and geometry ---------------------------------------------------
    // The boards the application created; ReadScannerSettings takes them.
    static void SetApplicationBoards(CDacBoard* dac, CAdcBoard* adc);
    // Boards from the application, scanner wiring and maximum deflections from
    // the machine-wide configuration.
    void ReadScannerSettings();

    double TanAngleX() const;
    double TanAngleY() const;
    // 1 / cos of the beam's angle from the optical axis, for the present beam.
    void UpdateAngleCorrection();
    // While held, UpdateAngleCorrection uses the X/Y correction switches as
    // they were when the hold began: a scan reads them once, not at every
    // point (each reading looks at the settings file). Holding again keeps
    // the held switches; releasing reads them live again.
    void HoldAngleSwitches(bool hold);
    // Beam tangents of a relative image point through the transform.
    void ImagePointToTangents(const float point[2], double& tx, double& ty) const;
    // Relative image point of grid point (i, j) of a grid of (nx, ny) points.
    void GridPointToImagePoint(const int index[2], const int size[2], float point[2]) const;
    // Object coordinates of a grid point (origin at the scan rectangle's
    // lower-left corner, X to the right, Y upwards) for the universal file.
    float* GridPointToObject(float out[2], const int index[2], const int size[2], float distance) const;

    // --- file record (chunk 10010) ----------------------------------------------
    // The record, then the image (WriteImage) as the chunk's tail.
    void Save(CBinOStream& out);
    // The record alone, without image.
    void WriteChunk(CBinOStream& out);
    // The record, the image (converted to the shared grey levels) and the rest
    // of the chunk.
    void Load(CBinIStream& in);
    // The record alone; a damaged record throws 5027 (5029: newer version)
    // and changes nothing.
    void ReadChunk(CBinIStream& in);
    // Reads the image at the image position; `convert` turns it grey.
    void ReadImage(CBinIStream& in, int convert);
    // Previous-generation files: the 34-byte image header, then the scan
    // window in pixels (an image size that is not positive throws 5027).
    void ReadPrevHeader(CBinIStream& in);
    void ReadPrevRectangle(CBinIStream& in);

    // --- beam positioning --------------------------------------------------------
    // Moves to the counts (clamped to +-32767) along a raised-cosine ramp and
    // records the time stamp and settle time of the move.
    void MoveBeamTo(int x, int y);
    // n x 16 counts in one of nine directions (4: centre); sets beam-moved.
    void StepBeam(int direction, int n);
    void MoveBeamToImagePoint(const float point[2]);
    void MoveBeamToGridPoint(const int index[2], const int size[2], i64* timeStamp, int* settle);
    // The grid point, then 16 counts up-left of it; outputs of the second move.
    void MoveBeamNearGridPoint(const int index[2], const int size[2], i64* timeStamp, int* settle);
    // Displayed angles in degrees (the Y readout has the opposite sign).
    float* GetBeamAngles(float angles[2]) const;
    // Milliseconds one beam output takes.
    double MeasureOutputTime();
    // The count for a tangent on an axis of maximum deflection m (degrees),
    // truncated toward zero, kept within the output range.
    static int CountFromTangent(double tangent, float maxDeflection);

    // --- state (the application, scan engine and views use it directly) ---------
    CDIB m_Image;
    ScanRect m_ScanRect;
    i32 m_nImagePosition = 0;
    i32 m_bTransformValid = 0;
    double m_T[6] = {0, 0, 0, 0, 0, 0};
    i32 m_bBeamMoved = 0;
    i64 m_nMoveTimeStamp = 0;
    i32 m_nSettleTime = 0;     // microseconds
    i32 m_nBeamX = 0, m_nBeamY = 0;
    CDacBoard* m_pDacBoard = nullptr;
    CAdcBoard* m_pAdcBoard = nullptr;
    i32 m_bInvertX = 0, m_bInvertY = 0, m_bSwapXY = 0;
    double m_dAngleCorrection = 1.0;
    i32 m_nHeldSwitches = -1;   // bit 0: X, bit 1: Y; -1: not held
    double m_dMsPerOutput = 0.0;
    float m_fMaxDeflectionX = 0.0f, m_fMaxDeflectionY = 0.0f;

protected:
    // One position to the output device, after inversion and swap.
    void OutputPosition(int p, int q);
    // A position as the outputs take it: after inversion and swap.
    std::pair<int, int> Wired(int p, int q) const;
    // Positions already wired to the output device, in order.
    void OutputWired(std::span<const std::pair<int, int>> positions);

private:
    // The weights of a raised-cosine ramp of n outputs, kept for the next
    // ramps: a scan's steps between neighbours have one length, its steps to
    // the next row another, and a jump a third.
    const std::vector<double>& RampWeights(int n);
    static constexpr std::size_t kKeptRamps = 4;
    std::vector<std::pair<int, std::vector<double>>> m_ramps;   // oldest first
    std::vector<std::pair<int, int>> m_rampPath;                 // the last ramp's wired positions
};

class CLiveVideo : public CVideoImage {
public:
    enum : i32 { kBoardNone = 0, kBoardWinTv = 1, kBoardCinemaPro = 2 };

    CLiveVideo();
    ~CLiveVideo() override;

    void GrabGreyFrame(u8* buffer, int width, int height) override;
    void GetFrameSize(int& width, int& height) override;
    int IsOverlayActive() override;
    void SetOverlayRect(const plat::Rect& rect) override;
    void GrabFrame() override;
    int WriteImage(CBinOStream& out) override;

    // Scanner settings, video board or still picture, output timing.
    void InitVideo();
    void CloseVideo();
    void HideOverlay();
    void StopOverlay();
    // The live picture's refresh (board type 1 only); the main frame calls it
    // every 250 ms in the acquisition modes.
    void RefreshLive();
    i32 GetBoardType() const { return m_nBoardType; }

    // --- calibration -------------------------------------------------------------
    void ResetCalibration();
    // The user clicked the laser spot at this relative image point.
    void AddCalibrationPoint(const float point[2]);
    void SolveCalibration();

    enum { kSumX, kSumY, kSumXX, kSumXY, kSumYY, kSumTx, kSumXTx, kSumYTx, kSumTy, kSumXTy, kSumYTy, kSumCount };

    i32 m_bOverlayActive = 0;
    float m_fLastCalibPoint[2] = {0, 0};
    plat::Rect m_OverlayRect;
    i32 m_nCalibCount = 0;
    double m_dCalibSums[kSumCount] = {};
    i32 m_nBoardType = kBoardNone;
    // Tangents the last calibration point was taken with: a click that
    // replaces that point takes out exactly what it put in, however the beam
    // moved since.
    double m_dLastCalibTx = 0.0, m_dLastCalibTy = 0.0;

private:
    void AddToSums(double x, double y, double tx, double ty, double sign);
    bool FillImageFromPacked(const std::vector<u8>& packed, int width, int height);
};
