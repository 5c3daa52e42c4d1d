// Menus as text for tests: the lines a menu shows, and an item found by its label.
#pragma once

#include "lib/reviru/MenuItem.h"
#include "lib/reviru/MenuList.h"

#include <string>
#include <vector>

namespace testsupport {

namespace detail {

inline void describe_into(const reviru::MenuList& menu, int depth, std::vector<std::string>& out)
{
	for (int i = 0; i < menu.get_size(); ++i) {
		const reviru::MenuNodeInterface& node = menu.use_node(i);
		std::string line(size_t(depth) * 2, ' ');
		const auto* item_ptr = dynamic_cast<const reviru::MenuItem*>(&node);
		const auto* list_ptr = dynamic_cast<const reviru::MenuList*>(&node);
		if (item_ptr != nullptr) {
			line += item_ptr->get_label();
			if (item_ptr->is_disable()) {
				line += " {off}";
			}
			if (item_ptr->is_checked()) {
				line += " [x]";
			}
		} else if (list_ptr != nullptr) {
			line += "> " + list_ptr->get_label();
		} else if (node.get_label().empty()) {
			line += "----";
		} else {
			line += "-- " + node.get_label() + " --";
		}
		if (!node.is_visible()) {
			line += " (hidden)";
		}
		out.push_back(line);
		if (list_ptr != nullptr) {
			describe_into(*list_ptr, depth + 1, out);
		}
	}
}

}  // namespace detail

// One line per node as the menu would show it: depth by two blanks, then
//   item:  label, " {off}" when disabled, " [x]" when checked
//   title: "-- label --" (a separator: "----")
//   sub:   "> label"
// and " (hidden)" after any node that is not visible.
inline std::vector<std::string> describe(const reviru::MenuList& menu)
{
	std::vector<std::string> out;
	detail::describe_into(menu, 0, out);
	return out;
}

// The first visible, enabled item with that label (searched in sub-menus too), or null.
inline reviru::MenuItem* find_item(reviru::MenuList& menu, const std::string& label)
{
	for (int i = 0; i < menu.get_size(); ++i) {
		reviru::MenuNodeInterface& node = menu.use_node(i);
		if (!node.is_visible()) {
			continue;
		}
		if (auto* item_ptr = dynamic_cast<reviru::MenuItem*>(&node)) {
			if (item_ptr->get_label() == label && !item_ptr->is_disable()) {
				return item_ptr;
			}
		} else if (auto* list_ptr = dynamic_cast<reviru::MenuList*>(&node)) {
			if (reviru::MenuItem* found_ptr = find_item(*list_ptr, label)) {
				return found_ptr;
			}
		}
	}
	return nullptr;
}

}  // namespace testsupport
