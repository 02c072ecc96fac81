#pragma once
// Driving the control-plane screens against the in-process stand-in hosted workspace.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/link.hpp"
#include "control/sync.hpp"
#include "shell/frame.hpp"
#include "standin/seeded_workspace.hpp"
#include "ui_driver.hpp"

namespace orv::testing {

// A driver whose window starts linked to `hosted` (credentials.json written before the start)
// and synced once, on `screen`; the stand-in's log is empty afterwards.
inline void start_linked(UiDriver& d, standin::SeededWorkspace& hosted, Screen screen) {
  ASSERT_TRUE(write_credentials(d.folder(), hosted.token(), hosted.base_url()));
  d.start();
  ASSERT_TRUE(d.state().link.linked());
  ASSERT_TRUE(sync_control(d.state())) << d.state().link_error.value_or("");
  navigate(d.state(), screen);
  d.pass(2);
  hosted.clear_log();
}

inline std::vector<std::string> request_lines(const standin::SeededWorkspace& hosted) {
  std::vector<std::string> out;
  for (const auto& r : hosted.log()) out.push_back(r.method + " " + r.target);
  return out;
}

// Clicks the field whose hint (or text) is `shown`, then types `text` into it. One pass first:
// an action of the last pass shows its layout only from the next one.
inline void type_into(UiDriver& d, std::string_view shown, std::string_view text) {
  d.pass();
  ASSERT_NE(d.find_text(shown), nullptr) << shown;
  d.click_text(shown);
  d.type(text);
  d.pass();
}

}  // namespace orv::testing
