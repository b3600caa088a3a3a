#include "workflows/workflow_messages.h"

namespace morlan {

std::string NonFiniteFieldMessage(std::string_view key) {
  return "The value of " + std::string(key) + " is not a finite number.";
}

std::string NoDecayFormMessage(int model) {
  return "Model " + std::to_string(model) + " cannot be analyzed with decay curves.";
}

std::string ComponentRangeMessage(int column) {
  return "Please input 1, 2 or 3 as Component in column " + std::to_string(column) + ".";
}

std::string ZeroAmplitudeSumMessage(int column) {
  return "The amplitudes in column " + std::to_string(column) + " add up to zero.";
}

}  // namespace morlan
