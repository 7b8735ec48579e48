// Shows the Movie Settings or the HTML Album dialog on a display, with the
// shipped texts, for a look at them (built, not run by the tests).
//   export_dialogs_demo movie|html [ja]
#include "engine/Lang.h"
#include "engine/Profile.h"
#include "ui/HTMLdlg.h"
#include "ui/Movie.h"

#include <string>

using namespace forms;

int main(int argc, char** argv) {
    const std::string which = argc > 1 ? argv[1] : "movie";
    const bool japanese = argc > 2 && std::string(argv[2]) == "ja";
    Application->Initialize();
    g_Lang = new MLang;
    g_Lang->SetLanguageCode(japanese ? MLang::LangJapanese : MLang::LangEnglish);
    const std::string dir = ExecutableDir();
    g_Lang->LoadStyles(dir + "\\xqw40.sty");
    g_Lang->LoadCaptions(dir + "\\xqw40.cpt");
    g_Profile = new CProfile(dir);
    TForm* main = nullptr;
    Application->CreateForm(main);
    main->SetBounds(0, 0, 640, 480);
    main->SetCaption("Image Quillon");
    main->Show();
    Application->CreateForm(frmMovie);
    Application->CreateForm(frmHTML);
    if (which == "html")
        frmHTML->ShowModal();
    else
        frmMovie->ShowModal();
    return 0;
}
