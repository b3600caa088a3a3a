// A morlan-batch run inside the test process: its exit code and what it
// wrote, and its standard output read as JSON.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch/batch_run.h"

namespace morlan::batch {

struct Outcome {
  ExitCode code;
  std::string out, err;
};

inline Outcome Batch(std::vector<std::string> args) {
  std::ostringstream out, err;
  const ExitCode code = BatchMain(args, out, err);
  return {code, out.str(), err.str()};
}

inline QJsonObject Json(const Outcome& o) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(o.out), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << o.out;
  return doc.object();
}

}  // namespace morlan::batch
