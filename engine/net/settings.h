#pragma once
// The project network settings record (content/resources/NetworkSettings.json) and the
// registration of the networking client's content.

#include <string>
#include <vector>

#include "engine/core/resources.h"

namespace engine {
struct AppContent;
}

namespace engine::net {

class NetworkSettings : public Asset {
 public:
  std::string appId;
  std::string appVersion = "1.0";
  std::string server = "inproc";  // "inproc" or "host:port"
  std::string fixedRegion;        // empty: the first configured region
  std::string logLevel = "error"; // "info", "warning", "error", "off"
  std::vector<std::string> regions = DefaultRegions();
  double sendRate = 20.0;           // flushes per second
  double serializationRate = 10.0;  // stream writes per second
  double disconnectTimeout = 10.0;  // seconds without traffic from the service

  static std::vector<std::string> DefaultRegions();

  template <class V>
  void Fields(V& v) {
    v("appId", appId);
    v("appVersion", appVersion);
    v("server", server);
    v("fixedRegion", fixedRegion);
    v("logLevel", logLevel);
    v("regions", regions);
    v("sendRate", sendRate);
    v("serializationRate", serializationRate);
    v("disconnectTimeout", disconnectTimeout);
  }
};

// Adds the "NetworkSettings" resource type.
void RegisterNetContent(AppContent& content);

}  // namespace engine::net
