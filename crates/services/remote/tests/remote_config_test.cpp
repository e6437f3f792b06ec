// The remote control's configuration from the settings and the run's variables.
#include <gtest/gtest.h>

#include <cstdlib>

#include "skerrydownloadmanager/remote/remote.hpp"

namespace skerrydownloadmanager::remote {
namespace {

class Variable {
 public:
  Variable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~Variable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(RemoteConfig, TakesTheSwitchPortAndListenTextAndTheHostNamesOfTheRun) {
  settings::Settings settings;
  settings.remote_on = true;
  settings.remote_port = 9000;
  settings.remote_listen = " eth0 ";
  {
    Variable hosts("JVR_REMOTE_HOSTS", " NAS.example,, phone.lan ,\t,x ");
    EXPECT_EQ(config(settings),
              (jvr_remote::Config{true, 9000, " eth0 ", {"nas.example", "phone.lan", "x"}}));
  }
  {
    Variable hosts("JVR_REMOTE_HOSTS", nullptr);
    EXPECT_TRUE(config(settings).hosts.empty());
  }
  // The run's own list wins over the variable, and only the first one counts.
  Variable hosts("JVR_REMOTE_HOSTS", "from.variable");
  set_hosts("First.example");
  set_hosts("second.example");
  EXPECT_EQ(config(settings).hosts, std::vector<std::string>{"first.example"});
}

TEST(RemoteConfig, ThePublicAddressIsAnHttpsAddressOrNone) {
  struct Case {
    const char* value;  // nullptr: unset
    std::optional<std::string> url;
  };
  const Case cases[] = {
      {" https://jvr.example:8463/ ", "https://jvr.example:8463/"},
      {"http://jvr.example/", std::nullopt},
      {"HTTPS://jvr.example/", std::nullopt},
      {"", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "<unset>");
    Variable url("JVR_REMOTE_URL", c.value);
    EXPECT_EQ(public_url(), c.url);
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::remote
