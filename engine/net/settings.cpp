/*
 * Supplies the default region list and registers NetworkSettings as a JSON resource type, so
 * content can load the record by that name.
 */
#include "engine/net/settings.h"

#include "engine/core/scene.h"
#include "engine/prefs/json_resource.h"

namespace engine::net {

std::vector<std::string> NetworkSettings::DefaultRegions() {
  return {"asia", "au", "eu", "jp", "us", "cae", "sa", "usw", "in", "kr", "ru", "rue"};
}

void RegisterNetContent(AppContent& content) {
  content.AddResourceType("NetworkSettings", prefs::JsonResourceType<NetworkSettings>());
}

}  // namespace engine::net
