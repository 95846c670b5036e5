#pragma once
// The application's version, as the configuration declares it.
namespace tessary {
inline constexpr const char* kVersionText = "0.1.0";
}
