#include "ui/window/LayoutPages.h"

LayoutPages::LayoutPages() : m_dpiX(ScreenDpiX()), m_dpiY(ScreenDpiY()) {}
