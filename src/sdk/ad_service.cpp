/*
 * Registers the ad interfaces and AdService, which is built without arguments as IAdService.
 */
#include "sdk/ad_service.h"

#include "platform/core/type_builder.h"

NORQ_TYPE(Plugins::ILoadAdAfterHandle) {}
NORQ_TYPE(Plugins::IWatchAdAfterHandle) {}
NORQ_TYPE(Plugins::IAdService) {}
NORQ_TYPE(Plugins::AdService) { b.Interfaces<Plugins::IAdService>().Ctor<>(); }
