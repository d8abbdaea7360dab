/*
 * Implements the two Dialogs back ends. QtDialogs opens Qt's modal dialogs over parent_ and turns
 * their outcomes into the interface's results. ScriptedDialogs opens nothing: it takes each answer
 * from the front of a queue, falls back to a fixed answer when the queue is empty, and records
 * what was asked. WithExtension is a free helper for names chosen in save dialogs.
 */
#include "app/dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <algorithm>

#include "app/help_viewer.h"

namespace zelko {

// sep is the last of the three separators, or -1 if there is none. A dot counts only after it:
// "dir/x.png" with ".pqs" gives "dir/x.pqs", while "a.b/c" has its dot before the separator and
// becomes "a.b/c.pqs".
QString WithExtension(const QString& chosen, const QString& ext) {
  const int sep = std::max({static_cast<int>(chosen.lastIndexOf('/')),
                            static_cast<int>(chosen.lastIndexOf('\\')),
                            static_cast<int>(chosen.lastIndexOf(':'))});
  const int dot = chosen.lastIndexOf('.');
  return (dot > sep ? chosen.left(dot) : chosen) + ext;
}

MsgResult QtDialogs::Message(MsgKind kind, const QString& text, MsgButtons buttons) {
  QMessageBox::Icon icon = QMessageBox::Information;
  QString title = "Zelko";
  switch (kind) {
    case MsgKind::Error:
      icon = QMessageBox::Critical;
      title = "エラー";
      break;
    case MsgKind::Warning:
      icon = QMessageBox::Warning;
      title = "警告";
      break;
    case MsgKind::Confirmation:
      icon = QMessageBox::Question;
      title = "確認";
      break;
    case MsgKind::Information:
      icon = QMessageBox::Information;
      title = "情報";
      break;
  }
  // Any other buttons value keeps the single Ok button.
  QMessageBox::StandardButtons set = QMessageBox::Ok;
  if (buttons == MsgButtons::YesNo) set = QMessageBox::Yes | QMessageBox::No;
  if (buttons == MsgButtons::YesNoCancel)
    set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  QMessageBox box(icon, title, text, set, parent_);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return MsgResult::Yes;
    case QMessageBox::No:
      return MsgResult::No;
    case QMessageBox::Cancel:
      return MsgResult::Cancel;
    // Any other code from exec maps to Ok for an Ok box and to Cancel for Yes/No boxes, so callers
    // see only results their buttons can give.
    default:
      return buttons == MsgButtons::Ok ? MsgResult::Ok : MsgResult::Cancel;
  }
}

QString QtDialogs::InputBox(const QString& caption, const QString& prompt,
                            const QString& defaultText) {
  bool ok = false;
  QString text =
      QInputDialog::getText(parent_, caption, prompt, QLineEdit::Normal, defaultText, &ok);
  // ok is false when the box is cancelled, so the caller gets defaultText back, not the edited
  // text.
  return ok ? text : defaultText;
}

QString QtDialogs::OpenFile(const QString& title, const QString& filter, const QString& preset) {
  return QFileDialog::getOpenFileName(parent_, title, preset, filter);
}

QString QtDialogs::SaveFile(const QString& title, const QString& filter, const QString& preset,
                            int* filterIndex) {
  QString selected;
  // The overwrite question is the program's own.
  const QString path = QFileDialog::getSaveFileName(parent_, title, preset, filter, &selected,
                                                    QFileDialog::DontConfirmOverwrite);
  if (filterIndex)
    *filterIndex = std::max(0, static_cast<int>(filter.split(";;").indexOf(selected)));
  return path;
}

int QtDialogs::ChooseItem(const QString& title, const QString& prompt, const QStringList& items,
                          int current) {
  bool ok = false;
  const QString chosen = QInputDialog::getItem(parent_, title, prompt, items, current, false, &ok);
  // indexOf finds the first match, so with duplicate items the earliest index is returned.
  return ok ? static_cast<int>(items.indexOf(chosen)) : -1;
}

std::optional<QColor> QtDialogs::ChooseColor(const QColor& initial) {
  QColor c = QColorDialog::getColor(initial, parent_);
  // getColor returns an invalid colour when the dialog is cancelled.
  if (!c.isValid()) return std::nullopt;
  return c;
}

std::optional<QFont> QtDialogs::ChooseFont(const QFont& initial) {
  bool ok = false;
  QFont f = QFontDialog::getFont(&ok, initial, parent_);
  if (!ok) return std::nullopt;
  return f;
}

void QtDialogs::ShowHelp(const QString& page) { ShowHelpViewer(parent_, page); }

MsgResult ScriptedDialogs::Message(MsgKind kind, const QString& text, MsgButtons buttons) {
  // Every message is recorded before it is answered, including unscripted ones.
  messages.push_back({kind, text, buttons});
  if (!answers.empty()) {
    MsgResult r = answers.front();
    answers.pop_front();
    return r;
  }
  // With no scripted answer: Ok for an Ok box, No for Yes/No, Cancel for Yes/No/Cancel.
  switch (buttons) {
    case MsgButtons::Ok:
      return MsgResult::Ok;
    case MsgButtons::YesNo:
      return MsgResult::No;
    case MsgButtons::YesNoCancel:
      return MsgResult::Cancel;
  }
  // Reached only for a buttons value outside the three enumerators.
  return MsgResult::Cancel;
}

QString ScriptedDialogs::InputBox(const QString&, const QString& prompt,
                                  const QString& defaultText) {
  // The prompt is also logged as an Information message, so LastMessage reports input boxes too.
  messages.push_back({MsgKind::Information, prompt, MsgButtons::Ok});
  inputDefaults << defaultText;
  if (inputs.empty()) return defaultText;
  QString s = inputs.front();
  inputs.pop_front();
  return s;
}

QString ScriptedDialogs::OpenFile(const QString&, const QString& filter, const QString& preset) {
  fileFilters << filter;
  filePresets << preset;
  // An empty queue returns an empty string, which the interface treats as cancelled.
  if (openFiles.empty()) return {};
  QString s = openFiles.front();
  openFiles.pop_front();
  return s;
}

QString ScriptedDialogs::SaveFile(const QString&, const QString& filter, const QString& preset,
                                  int* filterIndex) {
  fileFilters << filter;
  filePresets << preset;
  int index = 0;
  // A filter index is used up on every call, even when no save name is queued.
  if (!saveFilterIndexes.empty()) {
    index = saveFilterIndexes.front();
    saveFilterIndexes.pop_front();
  }
  if (filterIndex) *filterIndex = index;
  if (saveFiles.empty()) return {};
  QString s = saveFiles.front();
  saveFiles.pop_front();
  return s;
}

int ScriptedDialogs::ChooseItem(const QString&, const QString&, const QStringList& items, int) {
  choiceItems.push_back(items);
  if (choices.empty()) return -1;
  const int index = choices.front();
  choices.pop_front();
  // An index past the end of items reads as -1, that is, cancelled.
  return index < static_cast<int>(items.size()) ? index : -1;
}

std::optional<QColor> ScriptedDialogs::ChooseColor(const QColor&) {
  // The queue holds optionals, so a queued nullopt is also a cancel.
  if (colors.empty()) return std::nullopt;
  auto c = colors.front();
  colors.pop_front();
  return c;
}

std::optional<QFont> ScriptedDialogs::ChooseFont(const QFont&) {
  if (fonts.empty()) return std::nullopt;
  auto f = fonts.front();
  fonts.pop_front();
  return f;
}

// Only records the page that was asked for; no viewer is opened.
void ScriptedDialogs::ShowHelp(const QString& page) { helpPages << page; }

}  // namespace zelko
