#include "SimFixture.h"
