// The modeless dialog "Output Settings" (frmSettingWindow): four frames of
// two options each, "Time scale", "Intensity Scale", "Gauss-Newton" and
// "Assessment", the frame "Concentration unit" (M, mM, µM), the frame
// "Fitting method" of two options, and OK. A click on an option runs the session's
// handler for its group at once (there is no cancel); OK runs the session's SettingsOK_Click, which hides the
// dialog.
//
// Each time the dialog is shown or becomes the active window its options
// are set from the settings in force, so a setting changed elsewhere (a
// document read) shows correctly. Setting the options raises no click.
#pragma once

#include <QDialog>
#include <functional>

#include "ui/widget_window_ops.h"

class QButtonGroup;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace morlan {

class Session;

class SettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // opnTime ... opnAssessment, opnFittingMethod, opnConcentrationUnit
  enum class Group { Time, Iscale, Method, Assessment, FittingMethod, Unit };

  // Created hidden; 3645 twips wide, as high as its frames need.
  explicit SettingsDialog(QWidget* parent = nullptr);

  WindowOps& Window() { return ops_; }

  // The session whose settings the options show and whose handlers they
  // run; null detaches. It must outlive the dialog or be detached first.
  void SetSession(Session* session);

  // Sets every option from the session's settings.
  void ShowSettings();

  // The option `index` of a group of two (not Unit).
  QRadioButton* option(Group group, int index) const;
  // "Concentration unit": M, mM, µM.
  QComboBox* unitList() const { return unit_; }
  QPushButton* cmdOK() const { return cmdOK_; }

  // Called after a click on a "Fitting method" option has set it, with
  // its index: the choice is the user's, kept outside the document.
  std::function<void(int)> fittingMethodChosen;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void OptionClicked(Group group, int index);

  WidgetWindowOps ops_;
  Session* session_ = nullptr;
  QButtonGroup* groups_[5] = {};
  QComboBox* unit_ = nullptr;
  QPushButton* cmdOK_ = nullptr;
};

}  // namespace morlan
