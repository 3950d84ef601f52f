/*
 * Gives the static record its storage; its text fields start out empty.
 */
#include "ProxyInformation.h"

ProxyInformation ProxyInformation::instance;
