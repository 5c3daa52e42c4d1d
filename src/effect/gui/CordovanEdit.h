// The preset panel shows the text boxes of one pot at a time: the element of the pot pressed
// last is the active one, and only its boxes are in the edit group (so the others are neither
// drawn nor hit).
//
//   CordovanEditMgr: the edit group and the active element.
//   CordovanEditElement: one pot's boxes; shows them or takes them out of the group.
//   CordovanEditListener: on the pot; its activation (a press) makes its element active.
//
// Editor thread only. Nothing is owned.
#pragma once

#include "lib/reviru/DefaultEventListener.h"

#include <vector>

namespace reviru {
class CtrlGroupItem;
class TextBox;
}  // namespace reviru

class CordovanEditElement;
class CordovanEditListener;

class CordovanEditMgr {
public:
	CordovanEditMgr() = default;
	virtual ~CordovanEditMgr() = default;
	CordovanEditMgr(const CordovanEditMgr&) = delete;
	CordovanEditMgr& operator=(const CordovanEditMgr&) = delete;

	void set_edit_cgi(reviru::CtrlGroupItem& cgi) { _edit_cgi_ptr = &cgi; }
	reviru::CtrlGroupItem* use_edit_cgi() const { return _edit_cgi_ptr; }
	void set_active_element(CordovanEditElement* element_ptr) { _active_ptr = element_ptr; }
	CordovanEditElement* get_active_element() const { return _active_ptr; }

private:
	CordovanEditElement* _active_ptr = nullptr;
	reviru::CtrlGroupItem* _edit_cgi_ptr = nullptr;
};

class CordovanEditElement {
public:
	CordovanEditElement() = default;
	virtual ~CordovanEditElement() = default;
	CordovanEditElement(const CordovanEditElement&) = delete;
	CordovanEditElement& operator=(const CordovanEditElement&) = delete;

	// Keeps a copy of the list, the manager and the listener; tells the listener its element.
	void init(CordovanEditMgr& mgr, CordovanEditListener& listener, const std::vector<reviru::TextBox*>& tb_list);
	// Becomes the active element (hiding the one that was), unless it already is.
	void notify_activation();
	// The boxes join the edit group.
	void show();
	// The pot is deactivated and redrawn, the boxes leave the edit group.
	void hide();
	// Forgets the boxes, the manager and the listener.
	void restore();

	const std::vector<reviru::TextBox*>& use_tb_list() const { return _tb_list; }

private:
	std::vector<reviru::TextBox*> _tb_list;
	CordovanEditMgr* _mgr_ptr = nullptr;
	CordovanEditListener* _listener_ptr = nullptr;
};

class CordovanEditListener : public reviru::DefaultEventListener {
public:
	void set_element(CordovanEditElement& element) { _element_ptr = &element; }
	void clear_element() { _element_ptr = nullptr; }
	CordovanEditElement* use_element() const { return _element_ptr; }

	// Without an element nothing happens.
	void activate() override;

private:
	CordovanEditElement* _element_ptr = nullptr;
};
