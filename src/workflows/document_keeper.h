// DocumentKeeper: what the desktop program knows about the open document
// beyond its contents: the file it came from or was last saved to, whether
// it has changed since then, and the recently used documents. Its New,
// Open, Save and Save as ask "Save changes to the document?" first when
// the changes would otherwise be lost, and the file dialogs start in the
// document's folder. They offer the .mrl document and the project file
// (.mrlz); saving a document that has raw decays or "Raw" result rows as a .mrl asks
// PlainDocumentQuestion first and saves only on Save.
//
// The document has changed when what would be written now differs from
// what was read or written last: any cell, panel field, model, setting or
// result row, or the raw decays, their settings and fits; and no longer
// once the changes have been undone.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/platform.h"

namespace morlan {

class Session;

inline constexpr char kSaveChangesQuestion[] = "Save changes to the document?";
inline constexpr std::size_t kRecentDocumentCount = 8;

// `list` with `path` moved (or put) to the front, at most
// kRecentDocumentCount entries.
std::vector<std::string> WithRecentDocument(std::vector<std::string> list, const std::string& path);

class DocumentKeeper {
 public:
  DocumentKeeper(Session& session, SaveQuestion& question);
  ~DocumentKeeper();
  DocumentKeeper(const DocumentKeeper&) = delete;
  DocumentKeeper& operator=(const DocumentKeeper&) = delete;

  bool Modified() const;
  // The document's own file; empty until it is opened or saved.
  const std::string& Path() const { return path_; }
  // The main window's caption: "*" before the worksheet's caption while
  // the document has changed.
  std::string Caption() const;

  const std::vector<std::string>& Recent() const { return recent_; }
  void SetRecent(std::vector<std::string> recent) { recent_ = std::move(recent); }

  // Called when Modified, Path or Recent may have changed.
  std::function<void()> onChange;
  // Called when New or Open has put another document in place.
  std::function<void()> onReplaced;

  // True when the document may be replaced or the program may end: no
  // unsaved changes, or the user chose Discard, or chose Save and the
  // document was saved. Cancel, a cancelled Save dialog and a failed save
  // give false.
  bool MayDiscard();

  // "New": the sheet emptied; the document has no file and no changes.
  void New();
  // "Open": asks for the file, then reads it.
  void Open();
  // Reads `path` after the question (a dropped file, a recent document,
  // the file named at start). Returns whether it was read.
  bool OpenPath(const std::string& path);
  // "Save": the document's own file, or as "Save as" when it has none.
  bool Save();
  // "Save as": asks for the file and writes it.
  bool SaveAs();

  // Compares the worksheet with the baseline again; the listeners of the
  // grids and the panel call it, and so may a command that changes
  // neither (the settings).
  void Refresh();

 private:
  bool Read(const std::string& path);
  bool SaveTo(const std::string& path);
  // `path` is now the document's file, unchanged.
  void Keep(const std::string& path);
  void Baseline();
  void StartInDocumentFolder();

  Session& session_;
  SaveQuestion& question_;
  std::string path_;
  std::string baseline_;
  std::string baselineDecays_;
  bool modified_ = false;
  std::vector<std::string> recent_;
  int sheetListener_ = 0, resultListener_ = 0, panelListener_ = 0;
};

}  // namespace morlan
