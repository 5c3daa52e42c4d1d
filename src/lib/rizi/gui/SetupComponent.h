// The link from a setup-menu object back to the setup manager (not owned).
#pragma once

namespace rizi {

class SetupMgr;

class SetupComponent {
public:
	SetupComponent() = default;
	SetupComponent(const SetupComponent&) = default;
	SetupComponent& operator=(const SetupComponent&) = default;
	virtual ~SetupComponent() = default;

	void set_setup_mgr(SetupMgr& mgr) { _setup_mgr_ptr = &mgr; }
	SetupMgr* use_setup_mgr() const { return _setup_mgr_ptr; }

private:
	SetupMgr* _setup_mgr_ptr = nullptr;
};

}  // namespace rizi
