// The window as it starts, its states and enabled commands, the caption and the close prompts.
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>

#include "app/area_page.h"
#include "app/coord_page.h"
#include "app/image_page.h"
#include "app_fixture.h"

namespace zelko::testing {
namespace {

// Lists a menu's entries in order and writes "-" for each separator, so a test checks where the
// dividers sit as well as the captions.
QStringList MenuCaptions(QMenu* menu) {
  QStringList out;
  for (QAction* a : menu->actions()) out << (a->isSeparator() ? QString("-") : a->text());
  return out;
}

using ShellTest = WindowTest;

// With no arguments, Start opens the window on no document. The test then checks the captions of
// the menu bar, of each menu, of the tool buttons, the status panels and the tabs, and which
// commands are enabled before anything is loaded.
TEST_F(ShellTest, StartsEmptyWithEveryCaptionAndOnlyTheOpenCommandsEnabled) {
  Start();
  EXPECT_EQ(form->windowTitle(), "Zelko");
  QStringList top;
  for (QAction* a : form->menuBar()->actions()) top << a->text();
  // The menu bar's own actions give the top-level captions. In Qt, the "&" before a letter marks
  // that letter as the keyboard accelerator.
  EXPECT_EQ(top, QStringList({"ファイル(&F)", "編集(&E)", "設定(&S)", "解析(&A)", "ヘルプ(&H)"}));
  EXPECT_EQ(MenuCaptions(form->Edit1),
            QStringList({"元に戻す(&U)", "やり直し(&R)", "-", "位置の指定をやめる(&X)"}));
  // With nothing loaded there is no edit to undo or redo and no pointing to cancel, so all three
  // items start disabled.
  EXPECT_FALSE(form->Undo1->isEnabled());
  EXPECT_FALSE(form->CancelPointing->isEnabled());
  EXPECT_FALSE(form->Redo1->isEnabled());
  EXPECT_EQ(MenuCaptions(form->File1),
            QStringList({"プロジェクトを開く(&O)", "名前をつけてプロジェクトを保存(&S)",
                         "プロジェクトの上書き保存(&R)", "画像の読み込み(&I)", "画像の保存(&P)",
                         "画像のエクスポート(&G)...", "結果のエクスポート(&E)...",
                         "ファイルを閉じる(&C)", "-", "終了(&Q)"}));
  // This is a submenu, and its one entry names the *.pqs project type.
  EXPECT_EQ(MenuCaptions(form->MenuOpenProject), QStringList({"プロジェクトファイル(*.pqs)(&P)"}));
  EXPECT_EQ(MenuCaptions(form->Setting1),
            QStringList({"イメージ調整(&I)", "座標設定(&Q)", "記号の設定(&S)"}));
  EXPECT_EQ(MenuCaptions(form->A2), QStringList({"位置・距離・面積の測定と計数(&A)", "計算(&C)"}));
  EXPECT_EQ(MenuCaptions(form->Help1),
            QStringList({"目次(&C)", "はじめに(&G)", "こんなこともできる(&A)", "-",
                         "ファイルについて(&F)", "画面とその操作(&D)", "設定(&S)", "測定モード(&M)",
                         "測定の精度(&P)", "キーとマウスの操作(&K)", "コマンドライン(&L)",
                         "困ったときは(&T)", "-", "サンプルを開く(&O)", "-", "Zelkoについて(&Q)",
                         "バージョン情報(&V)"}));

  // Each pair is a tool button's object name and its expected text. The button's tooltip and its
  // accessible name must both equal that text.
  const std::pair<const char*, const char*> hints[] = {
      {"ToolButtonLoadProject", "プロジェクトを開く"},
      {"ToolButtonResaveProject", "プロジェクトの上書き保存"},
      {"ToolButtonLoadImage", "画像の読み込み"},
      {"ToolButtonMarkers", "マーカー表示"},
      {"ToolButtonMesh", "グリッド表示"},
      {"ToolButtonAreaMode", "測定モード"},
      {"ToolButton7", "ヘルプ"},
      {"ToolButtonEnlarge", "拡大"},
      {"ToolButtonReduce", "縮小"},
      {"ToolButtonLeft", "左へ"},
      {"ToolButtonRight", "右へ"},
      {"ToolButtonDown", "下へ"},
      {"ToolButtonUp", "上へ"},
      {"ToolButtonAutoTrack", "自動センタリング"}};
  for (const auto& [name, hint] : hints) {
    EXPECT_EQ(Tool(name)->toolTip(), hint);
    EXPECT_EQ(Tool(name)->accessibleName(), hint);
  }

  // These are the design widths of the six status panels. Only the first five are compared
  // exactly; index 5 gets the lower bound below.
  const int widths[6] = {100, 250, 250, 80, 270, 200};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(form->Panels[i]->width(), widths[i]);
  // The memory read-out is as wide as its widest text, at least its design width.
  EXPECT_GE(form->Panels[5]->width(), widths[5]);
  // Panel 3 holds the change mark, which later tests read as "変更あり" or "変更なし". It is empty while
  // no document is open.
  EXPECT_EQ(form->Status(3), "");

  QStringList tabs;
  for (int i = 0; i < form->PageControl1->count(); ++i) tabs << form->PageControl1->tabText(i);
  EXPECT_EQ(tabs, QStringList({"イメージ調整", "座標設定", "測定", "メモ"}));
  // Tab 2, the measurement page, stays hidden until measurement mode is entered, as
  // PagesMoveTheSharedControls does.
  EXPECT_FALSE(form->PageControl1->isTabVisible(2));
  QStringList inner;
  // The inner tab control of the measurement page has four tabs, read here by index.
  for (int i = 0; i < 4; ++i) inner << form->pageArea->PageControl2->tabText(i);
  EXPECT_EQ(inner, QStringList({"入力データ", "分類", "グループ", "計算結果"}));

  // Every button that needs an image starts disabled: zoom, pan, markers, grid, measurement mode
  // and re-saving the project.
  for (const char* off : {"ToolButtonEnlarge", "ToolButtonResaveProject", "ToolButtonReduce",
                          "ToolButtonMarkers", "ToolButtonMesh", "ToolButtonAreaMode",
                          "ToolButtonLeft", "ToolButtonRight", "ToolButtonUp", "ToolButtonDown"})
    EXPECT_FALSE(Tool(off)->isEnabled()) << off;
  // Opening a project, loading an image, help and auto-centring need no document. Auto-centring
  // also starts checked.
  for (const char* on :
       {"ToolButtonLoadProject", "ToolButtonLoadImage", "ToolButton7", "ToolButtonAutoTrack"})
    EXPECT_TRUE(Tool(on)->isEnabled()) << on;
  EXPECT_TRUE(Tool("ToolButtonAutoTrack")->isChecked());
  // Action finds a menu action by its object name. Saving, the exports and the last name listed
  // all stay disabled without a document.
  for (const char* off :
       {"SaveProject", "ResaveProject", "PictureSave", "ExportImage", "ExportResults", "C1"})
    EXPECT_FALSE(Action(off)->isEnabled()) << off;
  // Whole submenus are disabled through their menu actions, so none of their items can be reached.
  EXPECT_FALSE(form->Setting1->menuAction()->isEnabled());
  EXPECT_FALSE(form->A2->menuAction()->isEnabled());
  // The image page and the coordinate page both stay disabled until an image is open.
  EXPECT_FALSE(form->pageImage->isEnabled());
  EXPECT_FALSE(form->pageCoord->isEnabled());
  // Each of the two view widgets carries its object name as its accessible name.
  EXPECT_EQ(Find<QWidget>("Image1")->accessibleName(), "Image1");
  EXPECT_EQ(Find<QWidget>("Image")->accessibleName(), "Image");
}

// A fresh start fills the tables and fields with the defaults of an empty document, before any
// image or project is loaded.
TEST_F(ShellTest, NewDocumentDefaults) {
  Start();
  const StringGrid* markers = form->pageCoord->StringGrid1;
  // Row 0 is the header and row 1 is the first marker row, already numbered "1", so an empty
  // marker table has 2 rows.
  EXPECT_EQ(markers->RowCount(), 2);
  EXPECT_EQ(markers->Cells(0, 1), "1");
  QStringList header;
  // Cells takes the column first, then the row, so (c, 0) walks along the header row.
  for (int c = 0; c < 5; ++c) header << markers->Cells(c, 0);
  EXPECT_EQ(header, QStringList({"No.", "x(pixels)", "y(pixels)", "X(pixels)", "Y(pixels)"}));
  EXPECT_EQ(form->pageArea->StringGridSort->Cells(1, 1), "Sort 1");
  // The combo box shows each category as its number, a colon and its name.
  EXPECT_EQ(form->pageArea->ComboBoxSort->itemText(0), "1:Sort 1");
  EXPECT_EQ(form->pageCoord->EditMeshSize->text(), "20");
  EXPECT_EQ(form->EditNumDecimal->text(), "1");
  EXPECT_EQ(form->pageImage->TrackBar1->value(), 50);
  // 128 is the middle of the colour bars: the view tests show 0 as "-128" and 255 as "127", so
  // this default is an offset of 0.
  EXPECT_EQ(form->pageImage->ScrollBarG->value(), 128);
  EXPECT_EQ(form->pageImage->RadioGroupAngle->ItemIndex(), 0);
  EXPECT_EQ(form->pageCoord->GroupBoxMesh->title(), "座標変換（未設定）");
  EXPECT_EQ(form->State().frmdata, "0.0");
  EXPECT_EQ(form->State().frmdata2, "0.00");
  EXPECT_TRUE(form->Lines().empty());
  // With no groups, IDLine holds -1, an index that no group can have.
  EXPECT_EQ(form->State().IDLine, -1);
}

// The three arguments are joined with spaces into one path, ".../My Photos/site 1.Jpg", which is
// the file made above. The mixed-case ".Jpg" still counts as an image because the extension is
// compared in upper case.
TEST_F(ShellTest, CommandLineJoinsArgumentsAndComparesTheExtensionInUpperCase) {
  QDir().mkpath(TempPath("My Photos"));
  const QString image = MakeImage("My Photos/site 1.Jpg");
  const QString folder = TempPath("My");
  Start({folder, "Photos/site", "1.Jpg"});
  EXPECT_EQ(form->ImageFile(), image);
  EXPECT_EQ(form->windowTitle(), "Zelko - site 1.Jpg");
  // An image loaded alone leaves ProjectFile empty. Save Project is enabled anyway, since there is
  // now a document to save.
  EXPECT_TRUE(form->State().ProjectFile.isEmpty());
  EXPECT_TRUE(Action("SaveProject")->isEnabled());
}

// A copy of a JPEG renamed to .txt is then overwritten with text, so neither its name nor its
// content makes it an image.
TEST_F(ShellTest, OtherFilesStartEmptyNamingTheFormatsRead) {
  MakeImage("photo.jpg");
  const QString renamed = TempPath("photo.txt");
  QFile::copy(TempPath("photo.jpg"), renamed);
  // A text file is no image, whatever it holds: only the content of an image file counts.
  WriteAll(renamed, "not a picture");
  Start({renamed});
  EXPECT_TRUE(form->ImageFile().isEmpty());
  EXPECT_EQ(form->windowTitle(), "Zelko");
  // Not in silence: the reason and the formats the program reads, as zelko-cli says them.
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(dialogs.messages[0].text.contains("開ける形式"))
      << dialogs.LastMessage().toStdString();
}

// The same JPEG bytes open under .jpeg, .JPE, .jfif and with no extension: once from the command
// line, then three times through the Read Image action.
TEST_F(ShellTest, EveryUsualPhotoExtensionAndAnImageWithoutOneOpen) {
  MakeImage("photo.jpg");
  QFile::copy(TempPath("photo.jpg"), TempPath("photo.jpeg"));
  Start({TempPath("photo.jpeg")});
  EXPECT_EQ(form->ImageFile(), TempPath("photo.jpeg"));
  for (const char* name : {"photo.JPE", "photo.jfif", "photo"}) {
    const QString renamed = TempPath(name);
    QFile::copy(TempPath("photo.jpg"), renamed);
    // MarkSaved runs before each read, so loading the next image raises no save prompt that would
    // use up an answer or add a message.
    form->Doc().MarkSaved();
    // Each trigger of ReadImage1 takes the next queued path in dialogs.openFiles as the file the
    // user chose.
    dialogs.openFiles.push_back(renamed);
    Action("ReadImage1")->trigger();
    EXPECT_EQ(form->ImageFile().toStdString(), renamed.toStdString())
        << name << " " << dialogs.LastMessage().toStdString();
  }
  // The filter of the last open dialog must list *.jfif, and the upper-case *.TIFF as well.
  EXPECT_TRUE(dialogs.fileFilters.last().contains("*.jfif"))
      << dialogs.fileFilters.last().toStdString();
  EXPECT_TRUE(dialogs.fileFilters.last().contains("*.TIFF"))
      << dialogs.fileFilters.last().toStdString();
  // No message at all means every name opened without complaint.
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.LastMessage().toStdString();
}

TEST_F(ShellTest, AnOpenImageEnablesItsCommandsAndInstallsNoTransform) {
  Start({MakeImage("a.bmp", 200, 100)});
  EXPECT_TRUE(Tool("ToolButtonMesh")->isEnabled());
  EXPECT_TRUE(Tool("ToolButtonAreaMode")->isEnabled());
  EXPECT_TRUE(Tool("ToolButtonMarkers")->isEnabled());
  // Re-save stays off because there is no project file yet to write over.
  EXPECT_FALSE(Tool("ToolButtonResaveProject")->isEnabled());
  EXPECT_EQ(form->pageCoord->GroupBoxMesh->title(), "座標変換（設定済み）");
  // Opening an image with no project installs a default transform. So isCoord is true and the
  // title reads 設定済み.
  EXPECT_TRUE(form->isCoord());
  ASSERT_EQ(form->Cy().size(), 3u);
  // Cy has three terms, and its first times the view factor gives BitHeight. For example,
  // BitHeight 100 at factor 0.5 means Cy[0] is 200.
  EXPECT_DOUBLE_EQ(form->Cy()[0] * form->View().factor, form->View().BitHeight);
  EXPECT_TRUE(form->Setting1->menuAction()->isEnabled());
  EXPECT_TRUE(form->A2->menuAction()->isEnabled());
}

// Closing an unsaved document asks once. The answer No discards the changes, empties the title,
// the status panels and the image, and disables closing again.
TEST_F(ShellTest, ClosingTheFileEmptiesWindowAndStatus) {
  Start({MakeImage("a.bmp")});
  form->Doc().MarkUnsaved();
  // dialogs.answers queues the reply that the next message box returns. The question is still
  // recorded even though it is answered.
  dialogs.answers.push_back(MsgResult::No);
  form->C1Click();
  EXPECT_EQ(TakeMessages(),
            QStringList({"プロジェクトファイルが変更されています。\n保存しますか。"}));
  EXPECT_EQ(form->windowTitle(), "Zelko");
  EXPECT_EQ(form->Status(0), "");
  EXPECT_EQ(form->Status(3), "");
  EXPECT_EQ(form->Status(4), "");
  EXPECT_TRUE(form->ImageFile().isEmpty());
  EXPECT_FALSE(Action("C1")->isEnabled());
}

// Cancel, or Yes followed by a cancelled save dialog, leaves the image loaded and the change mark
// in place.
TEST_F(ShellTest, CancelOrAFailedSaveKeepsTheUnsavedDocument) {
  Start({MakeImage("a.bmp")});
  form->Doc().MarkUnsaved();
  dialogs.answers.push_back(MsgResult::Cancel);
  form->C1Click();
  EXPECT_FALSE(form->ImageFile().isEmpty());
  // Yes, then the save dialog is cancelled: the close stops as if Cancel had been chosen.
  dialogs.answers.push_back(MsgResult::Yes);
  form->C1Click();
  EXPECT_FALSE(form->ImageFile().isEmpty());
  EXPECT_EQ(form->Status(3), "変更あり");
  // Quitting likewise: the window stays open.
  dialogs.answers.push_back(MsgResult::Yes);
  // close() returns false when the close event is refused. Both answers, Yes and Cancel, keep the
  // window open here.
  EXPECT_FALSE(form->close());
  dialogs.answers.push_back(MsgResult::Cancel);
  EXPECT_FALSE(form->close());
  // Quitting has its own prompt, which asks to save before quitting rather than before closing the
  // file.
  EXPECT_EQ(TakeMessages().back(),
            "プロジェクトファイルが変更されています。\n保存してから終了しますか。");
  dialogs.answers.push_back(MsgResult::No);
  // No lets the window close. On the way out the settings file zelko.ini is written into the
  // temporary folder.
  EXPECT_TRUE(form->close());
  EXPECT_TRUE(QFile::exists(TempPath("zelko.ini")));
}

// The shared box is moved into the SharedHolder of whichever page is showing: the coordinate page
// for page 1, the image page for page 0, and the measurement page on entering measurement mode.
TEST_F(ShellTest, PagesMoveTheSharedControls) {
  Start({MakeImage("a.bmp")});
  form->ShowPage(1);
  EXPECT_EQ(form->SharedBox->parentWidget(), form->pageCoord->SharedHolder);
  // In Qt, isHidden reports only an explicit hide, whether or not the window is on screen.
  EXPECT_FALSE(form->DecimalsRow->isHidden());
  form->ShowPage(0);
  EXPECT_EQ(form->SharedBox->parentWidget(), form->pageImage->SharedHolder);
  form->EnterMeasurementMode();
  EXPECT_EQ(form->SharedBox->parentWidget(), form->pageArea->SharedHolder);
  // Right after measurement mode is entered, calculating and erasing areas are both disabled.
  EXPECT_FALSE(form->pageArea->BitBtnCalArea->isEnabled());
  EXPECT_FALSE(form->pageArea->ButtonEraseArea->isEnabled());
}

}  // namespace
}  // namespace zelko::testing
