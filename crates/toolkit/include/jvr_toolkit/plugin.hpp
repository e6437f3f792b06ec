#pragma once

namespace tk {

class Ui;

// Called around every pass of the root viewport; one plug-in per type.
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual void on_begin_pass(Ui&) {}
  virtual void on_end_pass(Ui&) {}
};

}  // namespace tk
