// The selected point and its spectra, the spectrum readout window, and
// taking points out of the evaluation and back, with the grid rewritten in
// the file at once.
#include "app/docfile.h"
#include "app/resource.h"
#include "app/tavdoc.h"
#include "common/bin_strm.h"
#include "platform/base/error.h"
#include "platform/ui/application.h"
#include "platform/ui/frame.h"

namespace {

constexpr plat::LParam kHintBandsChanged = 0x100000;
constexpr u32 kFrameRmsCurrentFormat = 0x510;

void broadcastRebuildGrid() {
    plat::Application* app = plat::Application::instance();
    if (plat::Window* main = app ? app->mainWindow() : nullptr) main->sendToDescendants(UM_REBUILD_GRID, 0, 0);
}

} // namespace

void CTavDoc::SelectPoint(plat::Point p) {
    if (p.x == m_SelectedPoint.x && p.y == m_SelectedPoint.y) return;
    const i32 index = p.y * m_Grid.GetNx() + p.x;
    const bool inside = p.x >= 0 && p.y >= 0 && p.x < m_Grid.GetNx() && p.y < m_Grid.GetNy();
    if (!inside || !(m_Grid.GetStatus(index) & SPS_VALID)) {
        m_SelectedPoint = plat::Point{-1, -1};
        m_bTimeDataRead = m_bSpectraRead = false;
    } else {
        m_SelectedPoint = p;
        if (m_bSpectrumWindowOpen) {
            try {
                LoadPointSpectra(&m_SelectedPoint);
            } catch (const plat::ErrorId& e) {
                m_bTimeDataRead = m_bSpectraRead = false;
                ShowErrorId(e.id());
            }
        }
    }
    refreshSpectrumWindow();
}

void CTavDoc::refreshSpectrumWindow() {
    if (!m_bSpectrumWindowOpen || !m_pSpectrumFrame) return;
    if (plat::View* view = m_pSpectrumFrame->activeView()) {
        view->send(UM_UPDATE_SPECTRUM_CURVES, 0, 0);
        view->send(UM_UPDATE_TIME_CURVES, 0, 0);
    }
    m_pSpectrumFrame->send(UM_UPDATE_TITLE, 0, 0);
}

void CTavDoc::LoadPointSpectra(const plat::Point* p) {
    if (!p || p->x < 0 || p->y < 0 || p->x >= m_Grid.GetNx() || p->y >= m_Grid.GetNy()) return;
    // The status words come from the file: a point marked valid but never
    // selected has no block, and a read at index -1 would land before the area.
    const i32 index = m_Grid.GetMeasurementIndex(p->y * m_Grid.GetNx() + p->x);
    if (index < 0 || !m_pInFile) return;
    CAdc& adc = *m_pAdc;
    if (adc.m_bFrequencyDomain || adc.m_fastScan.m_bOn) {
        if (m_nSpectraBase == 0) return;
        adc.ReadPointSpectra(*m_pInFile, m_nSpectraBase, index);
        m_bSpectraRead = true;
    } else {
        if (m_nTimeBase == 0) return;
        adc.ReadPointTime(*m_pInFile, m_nTimeBase, index);
        m_bTimeDataRead = true;
    }
}

void CTavDoc::OnAreaDisplaySpectrum() {
    if (!CanDisplaySpectrum()) return;
    m_bSpectrumWindowOpen = m_bSpectrumWindowOpen ? 0 : 1;
    if (m_bSpectrumWindowOpen) {
        plat::DocTemplate* t = nullptr;
        plat::FrameWindow* frame = createFrame("Graph", &t);
        if (!frame) {
            // No window: the flag must not promise one to SelectPoint.
            m_bSpectrumWindowOpen = 0;
            return;
        }
        m_pSpectrumFrame = frame;
        if (m_SelectedPoint.x >= 0) {
            try {
                LoadPointSpectra(&m_SelectedPoint);
            } catch (const plat::ErrorId& e) {
                ShowErrorId(e.id());
            }
        }
        t->initialUpdateFrame(frame, this, true);
        return;
    }
    if (m_pSpectrumFrame) {
        plat::FrameWindow* frame = m_pSpectrumFrame;
        m_pSpectrumFrame = nullptr;
        frame->destroy();
    }
    updateAllViews(nullptr, kHintBandsChanged);
}

void CTavDoc::writeGrid() {
    if (!m_pOutFile || m_nGridOffset == 0) return;
    if (!isOlderLayout()) {
        rewriteRecords({gridCopy()});
        return;
    }
    // The older grid holds a status word per point and keeps its size: it
    // goes out in one write.
    m_pOutFile->Seek(i32(m_nGridOffset));
    m_Grid.Write(*m_pOutFile);
    m_pOutFile->Flush();
}

void CTavDoc::interpolateInvalidatedBands() {
    if (m_bFrameRms) m_FrameRms.InterpolateInvalidated(m_Grid);
    m_Bands.InterpolateInvalidated(m_Grid);
    m_ThirdOctaveBands.InterpolateInvalidated(m_Grid);
}

void CTavDoc::MarkPointInvalid(const plat::Point* p) {
    if (!p || p->x < 0 || p->y < 0 || p->x >= m_Grid.GetNx() || p->y >= m_Grid.GetNy()) return;
    const i32 index = p->y * m_Grid.GetNx() + p->x;
    m_Grid.SetStatus(index, u16((m_Grid.GetStatus(index) | 0x24) & ~SPS_VALID));
    try {
        writeGrid();
    } catch (const plat::ErrorId& e) {
        ShowErrorId(e.id());
    }
    interpolateInvalidatedBands();
    broadcastRebuildGrid();
    SelectPoint(plat::Point{-1, -1});
}

// The one band of the older per-frame RMS form, read again from the file.
void CTavDoc::rebuildOlderFrameRms() {
    const CAdc& adc = *m_pAdc;
    m_FrameRms.Init(m_Grid.GetCount(), 1, adc.IsTwoChannel() ? 1 : 0, 0, 0, 1);
    if (adc.m_fastScan.m_bOn)
        m_FrameRms.InsertBand(float(adc.m_fastScan.GetLowFrequency()), float(adc.m_fastScan.GetHighFrequency()),
                              float(adc.m_fastScan.GetHighFrequency()));
    else
        m_FrameRms.InsertBand(float(adc.m_dActualStart), float(adc.m_dActualStop), float(adc.m_dActualStop));
    CBinIStream in(*m_pInFile);
    in.Seek(i32(m_nFrameRmsOffset));
    m_FrameRms[0].ReadArrays(in);
    m_FrameRms.ReduceToMagnitudes();
}

void CTavDoc::MarkPointValid(const plat::Point* p) {
    if (!p || p->x < 0 || p->y < 0 || p->x >= m_Grid.GetNx() || p->y >= m_Grid.GetNy()) return;
    const i32 index = p->y * m_Grid.GetNx() + p->x;
    m_Grid.SetStatus(index, u16((m_Grid.GetStatus(index) & ~0x24) | SPS_VALID));
    try {
        writeGrid();
        // The measured values come back from the file; the arrays are
        // replaced only when their reading succeeds.
        if (m_bFrameRms && m_pInFile) {
            if (u32(m_nFileVersion) < kFrameRmsCurrentFormat) {
                rebuildOlderFrameRms();
            } else {
                CBandDataArray rms;
                rms.Load(*m_pInFile, i32(m_nFrameRmsOffset), nullptr);
                rms.CheckPointCounts(m_Grid.GetCount());
                m_FrameRms = rms;
            }
        }
        // A file without a band area (spectra off, or one never written
        // completely) has nothing to reload.
        if (m_nBandsOffset != 0 && m_pInFile && BandAreaFits(*m_pInFile, m_nBandsOffset, m_pInFile->GetFileSize())) {
            CBandDataArray bands, thirds;
            loadStoredBands(bands, thirds);
            m_Bands = bands;
            m_ThirdOctaveBands = thirds;
        }
    } catch (const plat::ErrorId& e) {
        ShowErrorId(e.id());
    }
    interpolateInvalidatedBands();
    broadcastRebuildGrid();
}

bool CTavDoc::CanSaveBands() const {
    // The copy is read from the opened file: the live acquisition document,
    // which only writes its scan file, has none to copy.
    const CAdc& adc = *m_pAdc;
    return m_pInFile && m_nSpectraBase != 0 && (adc.m_bFrequencyDomain != 0 || adc.m_fastScan.m_bOn != 0);
}
