// The product's name and version, as the frame's caption and the about box show them.
#pragma once

namespace tq {
inline constexpr const char* PRODUCT_NAME = "Cronalda";
inline constexpr const char* PRODUCT_VERSION = "1.0";
}  // namespace tq
