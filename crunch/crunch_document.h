// The crunch of the input document into the crunched file, with its progress
// line, its file-error message and, outside automatic mode, the report.
#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <utility>

#include "ui/app.h"

namespace tf {

// What the caller does around the blocks of a crunch: a step before each
// block is written (the program sends the printer set-up strings there, so a
// printer that is not ready says so while crunching), and one after the
// last, when the crunch has ended well or not.
//
// The screen may be behind the crunch when a step runs: the panel and the
// progress line are drawn when the screen is shown.  A step that draws or
// waits calls console.flush() first.
struct BlockStep {
  BlockStep() = default;
  // A step before each block only.
  template <typename Step>
  requires std::invocable<Step&, App&> BlockStep(Step step) : beforeEachBlock(std::move(step)) {}
  // Any pair of steps named so.
  template <typename Steps>
  requires requires(Steps steps) {
    steps.beforeEachBlock;
    steps.afterLastBlock;
  }
  BlockStep(Steps steps)
      : beforeEachBlock(std::move(steps.beforeEachBlock)), afterLastBlock(std::move(steps.afterLastBlock)) {}

  std::function<void(App&)> beforeEachBlock;
  std::function<void(App&)> afterLastBlock;
};

// Crunches inputFileName into tempFilePath, running the step before every
// block.  False when the document could not be read or the crunched file
// not written (or no document is named); why, when given, then says which
// file and what went wrong.
bool crunchDocument(App& app, const BlockStep& steps, std::string* why = nullptr);

}  // namespace tf
