#include "ui/table_window.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <algorithm>
#include <utility>

#include "plotting/spreadsheet.h"
#include "ui/export_commands.h"
#include "ui/grid_model.h"

namespace morlan {

namespace {

// Layout below the menu bar, in twips.
constexpr int kMargin = 120;
constexpr int kText1Width = 4095;
constexpr int kText1Height = 270;
constexpr int kGridTop = 480;
constexpr int kInitialWidth = 4000;
constexpr int kInitialHeight = 2000;
constexpr int kMinWidth = 2000;

}  // namespace

TableWindow::TableWindow(QWidget* parent) : QWidget(parent, Qt::Window), ops_(this) {
  setWindowTitle(QStringLiteral("SpreadSheet1"));
  menu_ = new QMenuBar(this);
  QMenu* edit = menu_->addMenu(QStringLiteral("&EDIT"));
  edit->setObjectName(QStringLiteral("Edit_Acc"));
  copy_ = edit->addAction(QStringLiteral("&Copy"));
  copy_->setObjectName(QStringLiteral("Copy_Acc"));
  save_ = edit->addAction(QStringLiteral("&Save as text..."));
  save_->setObjectName(QStringLiteral("SaveAsText_Acc"));
  exportCsv_ = edit->addAction(QStringLiteral("E&xport CSV..."));
  exportCsv_->setObjectName(QStringLiteral("ExportCsv_Acc"));
  connect(exportCsv_, &QAction::triggered, this, [this] {
    FileDialog* files = exportFiles_ ? exportFiles_ : files_;
    if (sheet_ && files && messages_) ExportCsv(*files, *messages_, sheet_->CsvText());
  });
  connect(copy_, &QAction::triggered, this, [this] {
    if (sheet_) sheet_->Copy_Acc_Click();
  });
  connect(save_, &QAction::triggered, this, [this] {
    if (sheet_ && files_ && messages_) sheet_->SaveCSV(*files_, *messages_);
  });

  text1_ = new QLineEdit(this);
  text1_->setObjectName(QStringLiteral("Text1"));

  setMinimumSize(TwipsToPixels(kMinWidth, this),
                 menu_->sizeHint().height() + TwipsToPixels(kGridTop + 600, this));
  resize(TwipsToPixels(kInitialWidth, this), TwipsToPixels(kInitialHeight, this));
  LayOut();
}

TableWindow::~TableWindow() = default;

void TableWindow::SetSpreadSheet(SpreadSheet* sheet, FileDialog* files, MessageBox* messages) {
  delete view_;
  view_ = nullptr;
  model_.reset();
  sheet_ = sheet;
  files_ = files;
  messages_ = messages;
  if (sheet_) {
    model_ = std::make_unique<GridModel>(sheet_->Grid());
    view_ = new GridView(model_.get(), this);
    view_->setObjectName(QStringLiteral("MSHFlexGrid1"));
    // A table filled with repainting off (a Reset) opens at its first cell,
    // not scrolled to the last cell written. The view follows the current
    // cell right after the Reset; this runs after it.
    connect(model_.get(), &GridModel::gridReset, view_, [this] {
      filled_ = true;
      FitTable();
    });
    connect(model_.get(), &GridModel::currentMoved, view_, [this] {
      if (!filled_) return;
      filled_ = false;
      view_->scrollToTop();
      view_->horizontalScrollBar()->setValue(view_->horizontalScrollBar()->minimum());
    });
    view_->show();
  }
  LayOut();
}

void TableWindow::FitTable() {
  if (userSized_ || !view_) return;
  constexpr int kShownRows = 12;
  int width = view_->verticalHeader()->width() + 2 * view_->frameWidth() +
              view_->verticalScrollBar()->sizeHint().width();
  for (int c = 0; c < view_->model()->columnCount(); ++c) width += view_->horizontalHeader()->sectionSize(c);
  const int rows = std::min(kShownRows, view_->model()->rowCount());
  int height = view_->horizontalHeader()->height() + rows * view_->verticalHeader()->defaultSectionSize() +
               2 * view_->frameWidth() + view_->horizontalScrollBar()->sizeHint().height();
  const int margin = TwipsToPixels(kMargin, this);
  width += 2 * margin;
  height += menu_->sizeHint().height() + TwipsToPixels(kGridTop, this) + margin;
  if (const QScreen* s = screen()) {
    const QRect area = s->availableGeometry();
    // Within the room right of where the window stands, when there is some,
    // so that it does not move over the windows to its left (counted with
    // the frame KeepOnScreen allows for, or each fit would creep leftwards
    // by the frame's width before the window manager has framed it).
    const int room = ops_.RoomToTheRight();
    width = std::min(width, room >= minimumWidth() ? room : area.width() * 3 / 4);
    height = std::min(height, area.height() / 2);
  }
  resize(std::max(width, minimumWidth()), std::max(height, minimumHeight()));
  ops_.KeepOnScreen();
}

void TableWindow::resizeEvent(QResizeEvent* event) {
  // A size the user gives the window stays.
  if (event->spontaneous() && isVisible()) userSized_ = true;
  QWidget::resizeEvent(event);
  LayOut();
}

void TableWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!firstPlace_) return;
  // Here, before the window is mapped: a window manager puts a new window
  // where it was asked, and the place is taken at once rather than at a
  // later moment that other events may come before or after.
  const QPoint at = std::exchange(firstPlace_, {})();
  move(at);
  // Narrower rather than moved back over the windows to its left.
  const int room = ops_.RoomToTheRight();
  if (room >= minimumWidth() && width() > room) resize(room, height());
  // Where there is no room to its right, it overlaps them rather than
  // standing off the screen.
  ops_.KeepOnScreen();
}

void TableWindow::LayOut() {
  auto px = [this](int twips) { return TwipsToPixels(twips, this); };
  const int menuHeight = menu_->sizeHint().height();
  menu_->setGeometry(0, 0, width(), menuHeight);
  // Text1 keeps its width unless the window is narrower.
  text1_->setGeometry(px(kMargin), menuHeight + px(kMargin),
                      std::min(px(kText1Width), width() - 2 * px(kMargin)), px(kText1Height));
  if (view_) {
    const int top = menuHeight + px(kGridTop);
    view_->setGeometry(px(kMargin), top, std::max(width() - 2 * px(kMargin), 1),
                       std::max(height() - top - px(kMargin), 1));
  }
}

}  // namespace morlan
