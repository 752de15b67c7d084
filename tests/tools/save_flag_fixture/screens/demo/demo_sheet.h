#pragma once
// A sheet that records its save by hand: the save_flag_check must refuse it (the
// save_flag_check_refuses test runs the check on this folder and expects it to fail).

class DemoSheet
{
    bool m_saving = false;
};
