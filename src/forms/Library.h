// Everything of the form-and-component library in one include.
#pragma once

#include "forms/Buttons.h"
#include "forms/Classes.h"
#include "forms/ComCtrls.h"
#include "forms/Controls.h"
#include "forms/Dialogs.h"
#include "forms/FileCtrl.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/Graphics.h"
#include "forms/Grids.h"
#include "forms/ImgList.h"
#include "forms/Menus.h"
#include "forms/Seams.h"
#include "forms/StdCtrls.h"
#include "forms/SysUtils.h"
