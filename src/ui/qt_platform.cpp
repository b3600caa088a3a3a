#include "ui/qt_platform.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace morlan {

std::unique_ptr<QSettings> UserSettings() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Morlan"),
                                     QStringLiteral("Morlan"));
}

void QtMessageBox::Show(const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Morlan"), QString::fromStdString(text),
                  QMessageBox::Ok, parent_.data());
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

SaveAnswer QtSaveQuestion::Ask(const std::string& text) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Morlan"), QString::fromStdString(text),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent_.data());
  box.setDefaultButton(QMessageBox::Save);
  // Alt access keys: S, D, C.
  box.button(QMessageBox::Save)->setText(QStringLiteral("&Save"));
  box.button(QMessageBox::Discard)->setText(QStringLiteral("&Discard"));
  box.button(QMessageBox::Cancel)->setText(QStringLiteral("&Cancel"));
  box.setEscapeButton(QMessageBox::Cancel);
  box.setWindowModality(Qt::ApplicationModal);
  switch (box.exec()) {
    case QMessageBox::Save:
      return SaveAnswer::Save;
    case QMessageBox::Discard:
      return SaveAnswer::Discard;
    default:
      return SaveAnswer::Cancel;
  }
}

void QtClipboard::Clear() { QGuiApplication::clipboard()->clear(); }

void QtClipboard::SetText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

std::string QtClipboard::GetText() const { return QGuiApplication::clipboard()->text().toStdString(); }

QStringList QtFileDialog::NameFilters(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    // The description may repeat the patterns in parentheses; Qt wants them
    // there once, separated by blanks.
    if (description.endsWith(QLatin1Char(')')) && description.contains(QLatin1Char('(')))
      description = description.left(description.lastIndexOf(QLatin1Char('('))).trimmed();
    const QString patterns = parts[i + 1].trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << description + QStringLiteral(" (") + patterns + QStringLiteral(")");
  }
  return filters;
}

std::optional<std::string> QtFileDialog::AskOpen(const std::string& filter) { return Ask(filter, false); }

std::optional<std::string> QtFileDialog::AskSave(const std::string& filter) { return Ask(filter, true); }

std::optional<std::string> QtFileDialog::Ask(const std::string& filter, bool save) {
  QFileDialog dialog(parent_.data());
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QStringList filters = NameFilters(filter);
  dialog.setNameFilters(filters);
  if (!startFolder_.empty()) dialog.setDirectory(QString::fromStdString(startFolder_));
  // A name typed without an extension gets the chosen filter's first
  // pattern's.
  const auto suffixOf = [](const QString& patterns) {
    const QString first = patterns.trimmed().section(QLatin1Char(';'), 0, 0).section(QLatin1Char(' '), 0, 0);
    return first.startsWith(QLatin1String("*.")) && first.count(QLatin1Char('*')) == 1 ? first.mid(2)
                                                                                       : QString();
  };
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  if (save && parts.size() >= 2) {
    dialog.setDefaultSuffix(suffixOf(parts[1]));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, filters, parts, suffixOf](const QString& f) {
                       const qsizetype i = filters.indexOf(f);
                       if (i >= 0 && 2 * i + 1 < parts.size())
                         dialog.setDefaultSuffix(suffixOf(parts[2 * i + 1]));
                     });
  }
  if (!folderKey_.isEmpty()) {
    const QString folder = UserSettings()->value(folderKey_).toString();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) dialog.setDirectory(folder);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = dialog.selectedFiles().first();
  if (!folderKey_.isEmpty()) UserSettings()->setValue(folderKey_, QFileInfo(chosen).absolutePath());
  return chosen.toStdString();
}

Throttle::Throttle(std::chrono::milliseconds interval, Clock clock)
    : interval_(interval), clock_(std::move(clock)) {}

bool Throttle::Due() {
  const auto now = clock_();
  if (started_ && now - last_ < interval_) return false;
  started_ = true;
  last_ = now;
  return true;
}

QtEventPump::QtEventPump(Throttle::Clock clock) : throttle_(kInterval, std::move(clock)) {}

void QtEventPump::ProcessPendingEvents() {
  if (throttle_.Due()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool QtProgramLauncher::FileExists(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).isFile();
}

bool QtProgramLauncher::Start(const std::string& path) {
  return QProcess::startDetached(QString::fromStdString(path), {});
}

QtProgressBar::QtProgressBar(QProgressBar* bar, Throttle::Clock clock)
    : bar_(bar), pending_(std::make_shared<Pending>(Pending{Throttle(kInterval, std::move(clock))})) {
  if (bar_) bar_->setRange(0, kSteps);
}

void QtProgressBar::SetRange(double minimum, double maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  pending_->throttle.Reset();
}

void QtProgressBar::ShowShare(double share) {
  pending_->steps = -1;
  pending_->throttle.Reset();
  if (bar_) bar_->setValue(static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * kSteps)));
}

void QtProgressBar::SetValue(double value) {
  if (!bar_) return;
  const double span = maximum_ - minimum_;
  double share = span != 0 ? (value - minimum_) / span : 0;
  if (!std::isfinite(share)) share = 0;
  share = std::clamp(share, 0.0, 1.0);
  const int steps = static_cast<int>(std::lround(share * kSteps));
  if (steps == kSteps) pending_->throttle.Reset();
  if (pending_->throttle.Due()) {
    pending_->steps = -1;
    bar_->setValue(steps);
    return;
  }
  pending_->steps = steps;
  if (pending_->timerSet) return;
  pending_->timerSet = true;
  QTimer::singleShot(kInterval, bar_.data(), [bar = bar_, pending = pending_] {
    pending->timerSet = false;
    if (pending->steps < 0 || !bar) return;
    pending->throttle.Reset();
    pending->throttle.Due();
    bar->setValue(pending->steps);
    pending->steps = -1;
  });
}

}  // namespace morlan
