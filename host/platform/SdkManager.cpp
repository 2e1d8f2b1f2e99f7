#include "host/platform/SdkManager.h"

#include "host/platform/AndroidAPI.h"

std::string SdkManager::getPlatform() { return AndroidAPI::GetPlatform(); }
