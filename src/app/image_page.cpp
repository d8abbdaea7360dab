/*
 * Builds the image tab: a contrast slider with its strength label, red, green and blue balance
 * bars with read-only offset boxes, the rotation choice with its angle edit, and the magnification
 * edit. Every control signal runs through form_.Guard to a handler that writes the value into
 * form_.Doc() and asks the form to rebuild and redraw. ResetControls and ShowAdjustments go the
 * other way, writing the controls from defaults or from the document under signal blockers so that
 * nothing feeds back into the document. A balance position is 0 to 255 around 128, and its offset
 * box shows position minus 128.
 */
#include "app/image_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <initializer_list>

#include "app/form.h"
#include "document/numbers.h"

namespace zelko {

namespace {

// Runs fn when Enter is pressed in the edit.
class EnterFilter : public QObject {
 public:
  // The filter is owned by its parent object. It consumes Return and Enter, so the edit itself
  // never receives that key.
  EnterFilter(QObject* parent, std::function<void()> fn) : QObject(parent), fn_(std::move(fn)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        fn_();
        return true;
      }
    }
    return QObject::eventFilter(o, e);
  }

 private:
  std::function<void()> fn_;
};

// A bar for one colour channel: range 0 to 255, starting at the middle value 128 that
// ResetControls also restores.
QScrollBar* BalanceBar(const QString& name, const QString& caption, QWidget* parent) {
  auto* bar = new QScrollBar(Qt::Horizontal, parent);
  bar->setObjectName(name);
  bar->setAccessibleName(caption);
  bar->setRange(0, 255);
  bar->setPageStep(5);
  bar->setValue(128);
  return bar;
}

// Read-only: only ScrollBarChange and ShowAdjustments write the offset into it.
QLineEdit* OffsetBox(const QString& name, const QString& caption, QWidget* parent) {
  auto* e = new QLineEdit("0", parent);
  e->setObjectName(name);
  e->setAccessibleName(caption);
  e->setAlignment(Qt::AlignRight);
  e->setReadOnly(true);
  e->setFixedWidth(48);
  return e;
}

QString StrengthText(int value) { return "強度：" + QString::number(value); }

}  // namespace

// Tries each of the slider's values, 0 to 100 here, so 101 texts, then restores the shown text and
// fixes the label to the largest size hint found.
void ImagePage::FitStrengthLabel() {
  // The size of the widest value, so that a slider step repaints the label and lays out nothing:
  // a label of fixed size tells its layout nothing when its text changes.
  const QString shown = LabelContrast->text();
  QSize widest;
  for (int v = TrackBar1->minimum(); v <= TrackBar1->maximum(); ++v) {
    LabelContrast->setText(StrengthText(v));
    widest = widest.expandedTo(LabelContrast->sizeHint());
  }
  LabelContrast->setText(shown);
  LabelContrast->setFixedSize(widest);
}

void ImagePage::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // Refits only once the label exists, since the label is created partway through the constructor.
  if (LabelContrast != nullptr &&
      (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange))
    FitStrengthLabel();
}

ImagePage::ImagePage(TForm1& form) : form_(form) {
  setObjectName("TabSheetImage");
  auto* layout = new QVBoxLayout(this);

  auto* contrastBox = new QGroupBox("コントラスト調整", this);
  auto* cl = new QGridLayout(contrastBox);
  CheckBoxContrast = new QCheckBox("コントラスト", contrastBox);
  CheckBoxContrast->setObjectName("CheckBoxContrast");
  TrackBar1 = new QSlider(Qt::Horizontal, contrastBox);
  TrackBar1->setObjectName("TrackBar1");
  TrackBar1->setAccessibleName("強度");
  TrackBar1->setRange(0, 100);
  TrackBar1->setTickInterval(10);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  // The starting strength of 50 matches what ResetControls restores.
  TrackBar1->setValue(50);
  LabelContrast = new QLabel(StrengthText(50), contrastBox);
  LabelContrast->setObjectName("LabelContrast");
  // Runs after TrackBar1's range is set, because the fit loops over that range.
  FitStrengthLabel();
  cl->addWidget(CheckBoxContrast, 0, 0);
  cl->addWidget(LabelContrast, 0, 1);
  cl->addWidget(TrackBar1, 1, 0, 1, 2);
  layout->addWidget(contrastBox);

  auto* rgbBox = new QGroupBox("色補正", this);
  auto* rl = new QGridLayout(rgbBox);
  CheckBoxAdjustRGB = new QCheckBox("色補正", rgbBox);
  CheckBoxAdjustRGB->setObjectName("CheckBoxAdjustRGB");
  rl->addWidget(CheckBoxAdjustRGB, 0, 0, 1, 3);
  ScrollBarR = BalanceBar("ScrollBarR", "赤", rgbBox);
  ScrollBarG = BalanceBar("ScrollBarG", "緑", rgbBox);
  ScrollBarB = BalanceBar("ScrollBarB", "青", rgbBox);
  EditR = OffsetBox("EditR", "赤の補正値", rgbBox);
  EditG = OffsetBox("EditG", "緑の補正値", rgbBox);
  EditB = OffsetBox("EditB", "青の補正値", rgbBox);
  const char* names[3] = {"R", "G", "B"};
  QScrollBar* bars[3] = {ScrollBarR, ScrollBarG, ScrollBarB};
  QLineEdit* edits[3] = {EditR, EditG, EditB};
  for (int i = 0; i < 3; ++i) {
    rl->addWidget(new QLabel(names[i], rgbBox), i + 1, 0);
    rl->addWidget(bars[i], i + 1, 1);
    rl->addWidget(edits[i], i + 1, 2);
  }
  layout->addWidget(rgbBox);

  // Items 0 to 3 stand for fixed angles; item 4, "任意", takes the angle typed into EditAngle.
  RadioGroupAngle = new RadioGroup("RadioGroupAngle", "回転角度",
                                   {"0度", "90度", "180度", "270度", "任意"}, 2, this);
  RadioGroupAngle->SetItemIndexSilently(0);
  layout->addWidget(RadioGroupAngle);
  EditAngleBox = new LabeledEdit("EditAngle", "角度(0～360)：", "0", this);
  EditAngle = EditAngleBox->edit();
  layout->addWidget(EditAngleBox);

  EditSizeRatioBox = new LabeledEdit("EditSizeRatio", "拡大率（％）：", "100", this);
  EditSizeRatio = EditSizeRatioBox->edit();
  layout->addWidget(EditSizeRatioBox);
  CheckBoxOptSize = new QCheckBox("読込時に画像全体を最大表示", this);
  CheckBoxOptSize->setObjectName("CheckBoxOptSize");
  CheckBoxOptSize->setChecked(true);
  layout->addWidget(CheckBoxOptSize);

  layout->addStretch(1);
  // Left empty here with zero margins; this page adds nothing to it.
  SharedHolder = new QWidget(this);
  SharedHolder->setObjectName("ImageSharedHolder");
  new QVBoxLayout(SharedHolder);
  SharedHolder->layout()->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(SharedHolder);

  // Turns a member handler into a slot that calls it inside form_.Guard.
  auto guard = [this](auto fn) {
    return [this, fn] { form_.Guard([this, fn] { (this->*fn)(); }); };
  };
  connect(TrackBar1, &QSlider::valueChanged, this, guard(&ImagePage::TrackBar1Change));
  // Each drag of a slider is one edit to take back, however many values it passes.
  for (QAbstractSlider* s :
       std::initializer_list<QAbstractSlider*>{TrackBar1, ScrollBarR, ScrollBarG, ScrollBarB})
    connect(s, &QAbstractSlider::sliderPressed, this, [this] { form_.Doc().BreakMerge(); });
  connect(CheckBoxContrast, &QCheckBox::clicked, this, guard(&ImagePage::CheckBoxContrastClick));
  connect(ScrollBarR, &QScrollBar::valueChanged, this,
          [this] { form_.Guard([this] { ScrollBarChange(0); }); });
  connect(ScrollBarG, &QScrollBar::valueChanged, this,
          [this] { form_.Guard([this] { ScrollBarChange(1); }); });
  connect(ScrollBarB, &QScrollBar::valueChanged, this,
          [this] { form_.Guard([this] { ScrollBarChange(2); }); });
  connect(CheckBoxAdjustRGB, &QCheckBox::clicked, this, guard(&ImagePage::CheckBoxAdjustRGBClick));
  connect(RadioGroupAngle, &RadioGroup::Click, this, guard(&ImagePage::RadioGroupAngleClick));
  connect(EditAngle, &QLineEdit::textChanged, this, guard(&ImagePage::EditAngleChange));
  EditAngle->installEventFilter(
      new EnterFilter(this, [this] { form_.Guard([this] { EditAngleKeyPress(); }); }));
  EditSizeRatio->installEventFilter(
      new EnterFilter(this, [this] { form_.Guard([this] { EditSizeRatioKeyPress(); }); }));
}

// Restores the defaults: strength 50 with contrast off, all bars at 128 with offsets 0 and colour
// correction off, angle choice 0 with text "0". The blockers keep these setters from calling the
// handlers, so the document is not changed.
void ImagePage::ResetControls() {
  const QSignalBlocker b1(TrackBar1), b2(CheckBoxContrast), b3(ScrollBarR), b4(ScrollBarG),
      b5(ScrollBarB), b6(CheckBoxAdjustRGB), b7(EditAngle);
  TrackBar1->setValue(50);
  LabelContrast->setText(StrengthText(50));
  CheckBoxContrast->setChecked(false);
  ScrollBarR->setValue(128);
  ScrollBarG->setValue(128);
  ScrollBarB->setValue(128);
  EditR->setText("0");
  EditG->setText("0");
  EditB->setText("0");
  CheckBoxAdjustRGB->setChecked(false);
  RadioGroupAngle->SetItemIndexSilently(0);
  EditAngle->setText("0");
  // The angle is typed only for "任意", as the radio click shows it; a visible row here would
  // also make the side panel, and so the window, taller than at the first start.
  EditAngleBox->setVisible(false);
}

// Enables or disables every contrast and colour control together. Disabled controls get the reason
// as a tooltip, and enabled ones get an empty tooltip.
void ImagePage::SetAdjustable(bool adjustable) {
  const QString why =
      adjustable ? QString()
                 : QStringLiteral(
                       "この画像は24ビットカラーではない（8ビットグレーやパレットなど）ため、"
                       "コントラストと色補正は使えません。");
  for (QWidget* w : std::initializer_list<QWidget*>{CheckBoxContrast, TrackBar1, LabelContrast,
                                                    CheckBoxAdjustRGB, ScrollBarR, ScrollBarG,
                                                    ScrollBarB, EditR, EditG, EditB}) {
    w->setEnabled(adjustable);
    w->setToolTip(why);
  }
}

// Passes whether the slider is being dragged to SetContrast. A new picture is requested only while
// contrast is switched on.
void ImagePage::TrackBar1Change() {
  form_.Doc().SetContrast(TrackBar1->value(), TrackBar1->isSliderDown());
  LabelContrast->setText(StrengthText(TrackBar1->value()));
  if (CheckBoxContrast->isChecked()) form_.RequestRebuildAndRedraw();
}

void ImagePage::CheckBoxContrastClick() {
  form_.Doc().SetContrastOn(CheckBoxContrast->isChecked());
  form_.RebuildAndRedraw();
}

// Channel 0, 1 or 2 picks the red, green or blue bar. For example, position 140 is stored and
// shown as offset "12". A redraw is requested only while colour correction is on.
void ImagePage::ScrollBarChange(int channel) {
  QScrollBar* bars[3] = {ScrollBarR, ScrollBarG, ScrollBarB};
  form_.Doc().SetBalance(channel, bars[channel]->value(), bars[channel]->isSliderDown());
  QLineEdit* edits[3] = {EditR, EditG, EditB};
  edits[channel]->setText(QString::number(bars[channel]->value() - 128));
  if (CheckBoxAdjustRGB->isChecked()) form_.RequestRebuildAndRedraw();
}

void ImagePage::CheckBoxAdjustRGBClick() {
  form_.Doc().SetAdjustRGB(CheckBoxAdjustRGB->isChecked());
  form_.RebuildAndRedraw();
}

// Ignored with no image or while a project is loading. The new angle is confirmed before the
// document or the edit changes. EditAngleBox is shown only for item 4.
void ImagePage::RadioGroupAngleClick() {
  if (form_.ImageFile().isEmpty() || form_.State().isProjLoading) return;
  const int i = RadioGroupAngle->ItemIndex();
  static const char* texts[4] = {"0", "90", "180", "270"};
  const QString angle = i >= 0 && i < 4 ? QString(texts[i]) : EditAngle->text();
  // A refused turn changes nothing, the document included.
  if (!form_.ConfirmRotation(static_cast<float>(ParseNumber(angle.toStdString())))) return;
  form_.Doc().SetRotation(i, angle.toStdString());
  EditAngle->setText(angle);
  EditAngleBox->setVisible(i == 4);
  form_.RebuildAndRedraw();
}

// Enter only confirms and redraws. The typed text has already reached the document through
// EditAngleChange on each change.
void ImagePage::EditAngleKeyPress() {
  if (form_.ConfirmRotation(static_cast<float>(ParseNumber(EditAngle->text().toStdString()))))
    form_.RebuildAndRedraw();
}

void ImagePage::EditAngleChange() {
  form_.Doc().SetAngleText(EditAngle->text().toStdString(), true);
}

void ImagePage::ShowAdjustments() {
  const DocumentData& d = form_.Doc().Data();
  const QSignalBlocker b1(TrackBar1), b2(CheckBoxContrast), b3(ScrollBarR), b4(ScrollBarG),
      b5(ScrollBarB), b6(CheckBoxAdjustRGB), b7(EditAngle);
  TrackBar1->setValue(d.Contrast);
  LabelContrast->setText(StrengthText(TrackBar1->value()));
  CheckBoxContrast->setChecked(d.ContrastOn);
  QScrollBar* bars[3] = {ScrollBarR, ScrollBarG, ScrollBarB};
  QLineEdit* edits[3] = {EditR, EditG, EditB};
  const int positions[3] = {d.Red, d.Green, d.Blue};
  for (int i = 0; i < 3; ++i) {
    bars[i]->setValue(positions[i]);
    edits[i]->setText(QString::number(bars[i]->value() - 128));
  }
  CheckBoxAdjustRGB->setChecked(d.AdjustRGB);
  RadioGroupAngle->SetItemIndexSilently(d.AngleChoice);
  // The edit is written only when its text differs from the document's.
  if (EditAngle->text().toStdString() != d.AngleText)
    EditAngle->setText(QString::fromStdString(d.AngleText));
}

// The percentage is divided by 100 and capped at 3. For example, "450" becomes 3 and the edit
// shows "300.0". A value of zero or less throws ConversionError into the form_.Guard that runs
// this handler, and the zoom stays unchanged.
void ImagePage::EditSizeRatioKeyPress() {
  if (form_.ImageFile().isEmpty() || form_.State().isProjLoading) return;
  double f = ParseNumber(EditSizeRatio->text().toStdString()) / 100;
  if (f > 3) {
    f = 3;
    EditSizeRatio->setText("300.0");
  }
  // A magnification of zero or less would make an empty working image.
  if (f <= 0) throw ConversionError("拡大率は正の数で指定して下さい。");
  form_.SetZoom(f);
}

}  // namespace zelko
