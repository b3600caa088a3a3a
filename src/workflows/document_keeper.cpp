#include "workflows/document_keeper.h"

#include <algorithm>
#include <filesystem>

#include "document/document.h"
#include "workflows/document_commands.h"
#include "workflows/project_commands.h"
#include "workflows/project_file.h"
#include "workflows/session.h"

namespace morlan {

std::vector<std::string> WithRecentDocument(std::vector<std::string> list, const std::string& path) {
  std::vector<std::string> recent{path};
  for (std::string& p : list)
    if (p != path && recent.size() < kRecentDocumentCount) recent.push_back(std::move(p));
  return recent;
}

DocumentKeeper::DocumentKeeper(Session& session, SaveQuestion& question)
    : session_(session), question_(question) {
  Worksheet& ws = session_.ws;
  Baseline();
  sheetListener_ = ws.Sheet.AddListener([this](const GridChange& c) {
    if (c.kind != GridChange::Kind::Current) Refresh();
  });
  resultListener_ = ws.ResultGrid.AddListener([this](const GridChange& c) {
    if (c.kind != GridChange::Kind::Current) Refresh();
  });
  panelListener_ = ws.panel.AddListener([this](Panel::Change c, PanelField f) {
    // The edit box is not the document until Enter writes it into a cell.
    if (!(c == Panel::Change::Text && f == PanelField::Edit)) Refresh();
  });
}

DocumentKeeper::~DocumentKeeper() {
  Worksheet& ws = session_.ws;
  ws.Sheet.RemoveListener(sheetListener_);
  ws.ResultGrid.RemoveListener(resultListener_);
  ws.panel.RemoveListener(panelListener_);
}

bool DocumentKeeper::Modified() const {
  return WriteDocument(session_.ws) != baseline_ || RawDecaysText(session_.decays) != baselineDecays_;
}

std::string DocumentKeeper::Caption() const {
  return (modified_ ? "*" : "") + session_.ws.panel.WindowCaption();
}

void DocumentKeeper::Refresh() {
  const bool modified = Modified();
  if (modified == modified_) return;
  modified_ = modified;
  if (onChange) onChange();
}

void DocumentKeeper::Baseline() {
  baseline_ = WriteDocument(session_.ws);
  baselineDecays_ = RawDecaysText(session_.decays);
  modified_ = false;
  if (onChange) onChange();
}

bool DocumentKeeper::MayDiscard() {
  if (!Modified()) return true;
  switch (question_.Ask(kSaveChangesQuestion)) {
    case SaveAnswer::Save:
      return Save();
    case SaveAnswer::Discard:
      return true;
    case SaveAnswer::Cancel:
      break;
  }
  return false;
}

void DocumentKeeper::New() {
  if (session_.RefusedWhileRunning() || !MayDiscard()) return;
  session_.mnuNew_Click();
  path_.clear();
  Baseline();
  if (onReplaced) onReplaced();
}

void DocumentKeeper::StartInDocumentFolder() {
  if (!path_.empty())
    session_.views.files.SetStartFolder(std::filesystem::path(path_).parent_path().string());
}

void DocumentKeeper::Open() {
  if (session_.RefusedWhileRunning() || !MayDiscard()) return;
  StartInDocumentFolder();
  if (const auto path = session_.views.files.AskOpen(kDocumentOrProjectFilter)) Read(*path);
}

bool DocumentKeeper::OpenPath(const std::string& path) {
  return !session_.RefusedWhileRunning() && MayDiscard() && Read(path);
}

bool DocumentKeeper::Read(const std::string& path) {
  if (!session_.OpenDocument(path)) return false;
  Keep(path);
  if (onReplaced) onReplaced();
  return true;
}

void DocumentKeeper::Keep(const std::string& path) {
  path_ = path;
  recent_ = WithRecentDocument(std::move(recent_), path_);
  Baseline();
}

bool DocumentKeeper::Save() { return path_.empty() ? SaveAs() : SaveTo(path_); }

bool DocumentKeeper::SaveAs() {
  StartInDocumentFolder();
  const auto path = session_.views.files.AskSave(kDocumentOrProjectFilter);
  return path && SaveTo(*path);
}

bool DocumentKeeper::SaveTo(const std::string& path) {
  // The name the document is written under, ".mrl" added as the writer adds it.
  const std::string target = WithDocumentExtension(path);
  if (const auto question = PlainDocumentQuestion(session_.ws, session_.decays);
      !IsProjectPath(target) && question && question_.Ask(*question) != SaveAnswer::Save)
    return false;
  if (!session_.SaveDocument(target)) return false;
  Keep(target);
  return true;
}

}  // namespace morlan
