#pragma once
// The font dialog: face, style, size (6 to 48 points), strike-out and
// underline of a logical font, and the text's colour (one of the sixteen
// colours of the colour lists, or the colour it was given); its Help button
// opens the guide at the dialog's section. A ModalScript
// answers it with answerDialog(kFontDialogId, ...) on the initialised dialog,
// whose controls the script may change; OK takes them into `font` and `colour`.
#include "platform/base/color.h"
#include "platform/ui/dialog.h"
#include "platform/ui/logfont.h"

namespace plat {

constexpr int kFontDialogId = 0x7F04;

class FontDialog : public Dialog {
public:
    // Control ids of the template.
    static constexpr int kFace = 1136, kStyle = 1137, kSize = 1138, kStrikeOut = 1040, kUnderline = 1041,
                         kColour = 1139, kSample = 1092, kHelp = 1038;
    static constexpr int kMinPoints = 6, kMaxPoints = 48;

    FontDialog(const LogFont& font, ColorRef colour);
    ~FontDialog() override;

    LogFont font;
    ColorRef colour = 0;

    bool onInitDialog() override;
    void doDataExchange(DataExchange& dx) override;

private:
    class ColourList;
    void fillFaces();
    void selectColour();
    void updateSample();
    std::unique_ptr<ColourList> colours_;
};

// Runs the dialog on `font` and `colour`; false, both unchanged, when cancelled.
bool chooseFont(LogFont& font, ColorRef& colour);

} // namespace plat
