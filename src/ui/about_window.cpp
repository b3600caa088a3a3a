#include "ui/about_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "workflows/system_info.h"

namespace morlan {

namespace {

constexpr char kCaption[] = "ﾊﾞｰｼﾞｮﾝ情報";
constexpr char kTitle[] = "Morlan";
constexpr char kDate[] = "2001. 11. 20";
constexpr char kCopyright[] = "Copyright © 2001-2027 The Morlan authors. GNU GPL, version 3 or later.";
constexpr char kDisclaimer[] =
    "警告: "
    "..."
    "このプログラムは無保証です。このプログラムを使用することによって生じたいかなる損害もおわないこととします"
    "。";
constexpr char kSysInfo[] = "ｼｽﾃﾑ情報(&S)...";

constexpr int kMargin = 240;  // twips
constexpr int kButtonWidth = 1260;
constexpr int kDisclaimerWidth = 3870;
constexpr int kWidth = 5730;
constexpr int kHeight = 3285;

QFrame* Separator(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);  // a dark line over a light one
  return line;
}

}  // namespace

AboutWindow::AboutWindow(ConfigStore& store, ProgramLauncher& launcher, MessageBox& messages, QWidget* parent)
    : QDialog(parent), ops_(this) {
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(QString::fromUtf8(kCaption));

  lblTitle_ = new QLabel(QString::fromUtf8(kTitle), this);
  lblTitle_->setObjectName(QStringLiteral("lblTitle"));
  QFont titleFont = lblTitle_->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 2);
  titleFont.setBold(true);
  lblTitle_->setFont(titleFont);

  label1_ = new QLabel(QString::fromUtf8(kDate), this);
  label1_->setObjectName(QStringLiteral("Label1"));

  lblCopyright_ = new QLabel(QString::fromUtf8(kCopyright), this);
  lblCopyright_->setObjectName(QStringLiteral("lblCopyright"));

  lblDisclaimer_ = new QLabel(QString::fromUtf8(kDisclaimer), this);
  lblDisclaimer_->setObjectName(QStringLiteral("lblDisclaimer"));
  lblDisclaimer_->setWordWrap(true);
  lblDisclaimer_->setMinimumWidth(TwipsToPixels(kDisclaimerWidth, this));
  lblDisclaimer_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  cmdOK_ = new QPushButton(QStringLiteral("&OK"), this);
  cmdOK_->setObjectName(QStringLiteral("cmdOK"));
  cmdOK_->setDefault(true);
  cmdSysInfo_ = new QPushButton(QString::fromUtf8(kSysInfo), this);
  cmdSysInfo_->setObjectName(QStringLiteral("cmdSysInfo"));
  for (QPushButton* b : {cmdOK_, cmdSysInfo_}) b->setMinimumWidth(TwipsToPixels(kButtonWidth, this));

  connect(cmdOK_, &QPushButton::clicked, this, &QWidget::close);
  connect(cmdSysInfo_, &QPushButton::clicked, this,
          [&store, &launcher, &messages] { StartSysInfo(store, launcher, messages); });

  // Title and date above the etched line, the disclaimer with the buttons
  // beside it below.
  const int margin = TwipsToPixels(kMargin, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->addWidget(lblTitle_);
  layout->addWidget(label1_);
  layout->addWidget(lblCopyright_);
  layout->addSpacing(margin);
  layout->addWidget(Separator(this));
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(lblDisclaimer_, 1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(cmdOK_);
  buttons->addWidget(cmdSysInfo_);
  buttons->addStretch(1);
  bottom->addLayout(buttons);
  layout->addLayout(bottom, 1);
  resize(TwipsToPixels(kWidth, this), TwipsToPixels(kHeight, this));
}

AboutWindow* AboutWindow::ShowAbout(ConfigStore& store, ProgramLauncher& launcher, MessageBox& messages,
                                    QWidget* parent) {
  auto* about = new AboutWindow(store, launcher, messages, parent);
  about->Window().Show();
  about->Window().Focus();
  return about;
}

}  // namespace morlan
