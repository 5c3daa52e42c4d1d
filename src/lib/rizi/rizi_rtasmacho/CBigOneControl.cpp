/*
 * Makes the editor's view on the heap, without a toolkit window yet.
 */
#include "lib/rizi/rizi_rtasmacho/CBigOneControl.h"

CPlugInView* CreateCBigOneControl()
{
	return new CBigOneControl;
}
