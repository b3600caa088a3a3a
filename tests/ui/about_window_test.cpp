// The version window on the offscreen platform.

// The shared fixture first: it brings the session's headers before Qt's.
#include "ui/about_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <map>
#include <tuple>

#include "app_fixture.h"
#include "support/recording_platform.h"
#include "workflows/system_info.h"

namespace morlan {
namespace {

using morlan::test::EnsureApp;

// A configuration store holding the given values.
class MapStore : public ConfigStore {
 public:
  std::optional<std::string> GetKeyValue(const std::string& root, const std::string& key,
                                         const std::string& valueName) override {
    auto it = values.find({root, key, valueName});
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  std::map<std::tuple<std::string, std::string, std::string>, std::string> values;
};

// A launcher that starts every program it is given.
class StartingLauncher : public ProgramLauncher {
 public:
  bool FileExists(const std::string&) override { return true; }
  bool Start(const std::string& path) override {
    started.push_back(path);
    return true;
  }
  std::vector<std::string> started;
};

void DeletePending() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// An about window shown over a store with no values. `window` tells
// whether it still exists; `shown` reaches it while it does (through the
// QPointer, GCC 12 at -O2 sees a null path at every use and warns).
struct About {
  About() {
    EnsureApp();
    shown = AboutWindow::ShowAbout(store, launcher, messages);
    window = shown;
  }
  ~About() { delete window; }

  MapStore store;
  StartingLauncher launcher;
  RecordingMessageBox messages;
  AboutWindow* shown = nullptr;
  QPointer<AboutWindow> window;
};

TEST(AboutWindow, ShowsTheFixedTexts) {
  About a;
  ASSERT_TRUE(a.window);
  EXPECT_TRUE(a.shown->isVisible());
  EXPECT_FALSE(a.shown->isModal());
  EXPECT_EQ(a.shown->windowTitle(), QString::fromUtf8("ﾊﾞｰｼﾞｮﾝ情報"));
  EXPECT_EQ(a.shown->lblTitle()->text(), QStringLiteral("Morlan"));
  EXPECT_EQ(a.shown->label1()->text(), QStringLiteral("2001. 11. 20"));
  EXPECT_EQ(a.shown->lblCopyright()->text(),
            QString::fromUtf8("Copyright © 2001-2027 The Morlan authors. GNU GPL, version 3 or later."));
  EXPECT_EQ(a.shown->lblDisclaimer()->text(),
            QString::fromUtf8("警告: "
                              "..."
                              "このプログラムは無保証です。このプログラムを使用することによって生じたいかなる"
                              "損害もおわないこととします。"));
  EXPECT_EQ(test::Shown(a.shown->cmdOK()->text()), QStringLiteral("OK"));
  EXPECT_EQ(a.shown->cmdSysInfo()->text(), QString::fromUtf8("ｼｽﾃﾑ情報(&S)..."));
}

TEST(AboutWindow, SystemInformationWithoutAStoreShowsTheMessageAndStaysOpen) {
  About a;
  a.shown->cmdSysInfo()->click();
  DeletePending();
  ASSERT_TRUE(a.window);
  EXPECT_TRUE(a.shown->isVisible());
  EXPECT_EQ(a.messages.messages, std::vector<std::string>{kSysInfoUnavailable});
  EXPECT_TRUE(a.launcher.started.empty());
}

TEST(AboutWindow, SystemInformationStartsTheProgramTheStoreNames) {
  About a;
  a.store.values[{"HKEY_LOCAL_MACHINE", "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH"}] =
      "/opt/msinfo32";
  a.shown->cmdSysInfo()->click();
  EXPECT_EQ(a.launcher.started, std::vector<std::string>{"/opt/msinfo32"});
  EXPECT_TRUE(a.messages.messages.empty());
}

TEST(AboutWindow, OkAndClosingDestroyTheWindow) {
  About byOk;
  byOk.shown->cmdOK()->click();
  DeletePending();
  EXPECT_FALSE(byOk.window);

  About byClose;
  byClose.shown->close();
  DeletePending();
  EXPECT_FALSE(byClose.window);
}

TEST(AboutWindow, TextsFitTheirControls) {
  About a;
  ASSERT_TRUE(a.window);
  QApplication::processEvents();
  for (QWidget* w : std::initializer_list<QWidget*>{a.shown->lblTitle(), a.shown->label1(), a.shown->cmdOK(),
                                                    a.shown->cmdSysInfo()}) {
    EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
    EXPECT_GE(w->height(), w->sizeHint().height()) << w->objectName().toStdString();
    EXPECT_TRUE(a.shown->rect().contains(w->geometry())) << w->objectName().toStdString();
  }
  QLabel* disclaimer = a.shown->lblDisclaimer();
  EXPECT_GE(disclaimer->height(), disclaimer->heightForWidth(disclaimer->width()));
}

}  // namespace
}  // namespace morlan
