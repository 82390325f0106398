#pragma once
// What the program tells the page about itself.

#include <string>

#include "json/json.h"

struct AppInfo {
    std::string name;
    std::string version;
    std::string identifier;
    std::string commit;  // seven hexadecimal digits of the build's source revision
};

constexpr auto json_schema(json::Tag<AppInfo>) {
    return json::record<AppInfo>(
        "AppInfo", json::required("name", &AppInfo::name), json::required("version", &AppInfo::version),
        json::required("identifier", &AppInfo::identifier), json::required("commit", &AppInfo::commit));
}
