#include "lib/basic/SettingMgrInterface.h"

#include "lib/basic/ConfKeyFactory.h"
#include "lib/quarnel/odbg/Log.h"
#include "lib/sys/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>


namespace basic {

SettingMgrInterface::SyncFunction SettingMgrInterface::set_sync_function(SyncFunction fn)
{
	return sys::set_sync_function(fn);
}

int SettingMgrInterface::register_client(SettingClientInterface& client)
{
	const int ret = (get_client_pos(client) >= 0) ? Err_ALREADY_REGISTERED : 0;
	_client_list.push_back(&client);
	return ret;
}

int SettingMgrInterface::unregister_client(SettingClientInterface& client)
{
	const long pos = get_client_pos(client);
	if (pos < 0) {
		return Err_NOT_REGISTERED;
	}
	_client_list.erase(_client_list.begin() + pos);
	return (get_client_pos(client) >= 0) ? Err_STILL_REGISTERED : 0;
}

int SettingMgrInterface::unregister_all_clients()
{
	_client_list.clear();
	return 0;
}

long SettingMgrInterface::get_client_pos(SettingClientInterface& client) const
{
	const auto it = std::find(_client_list.begin(), _client_list.end(), &client);
	return (it == _client_list.end()) ? -1 : long(it - _client_list.begin());
}

int SettingMgrInterface::save_settings(const std::string& path)
{
	int err = 0;
	ConfKeyMulti root("Default");
	do_save_settings_pre(root, path, err);
	for (size_t i = 0; i < _client_list.size() && err == 0; ++i) {
		err = _client_list[i]->save_settings(root);
	}
	do_save_settings_post(root, path, err);
	std::string text;
	if (err == 0) {
		try {
			// A text that cannot be written so that it reads back gives its own code;
			// nothing is saved then.
			if (root.write_to_string(text) != 0) {
				err = Err_WRITE_TREE;
			}
		} catch (const std::runtime_error&) {
			err = Err_WRITE_TREE;
		}
	}
	if (err == 0) {
		err = save_file(text, path);
	}
	return err;
}

int SettingMgrInterface::save_file(const std::string& text, const std::string& path)
{
	// Written beside the old file under a new name of its own (never through a link left at
	// some name), made durable, then renamed over it, so that a failed write leaves the user's
	// previous settings whole. A name that is not a place for a file (a device, a pipe, a folder,
	// a link to one, a name in /dev or /proc) is refused before anything is written.
	sys::TempFile tmp;
	std::string err = tmp.create(path, "settings file");
	if (!err.empty()) {
		QLOG_ERROR("SettingMgrInterface::save_file %1%", err);
		return Err_WRITE_OPEN;
	}
	if (!tmp.write_all(text.data(), text.size())) {
		QLOG_ERROR("SettingMgrInterface::save_file error while writing %1%: %2%", path, std::strerror(errno));
		return Err_WRITE_STREAM;
	}
	err = tmp.commit();
	if (!err.empty()) {
		QLOG_ERROR("SettingMgrInterface::save_file %1%", err);
		return Err_WRITE_STREAM;
	}
	return 0;
}

int SettingMgrInterface::load_file(std::string& text, const std::string& path)
{
	text.clear();
	std::vector<uint8_t> bytes;
	sys::ReadFailure failure = sys::ReadFailure_NONE;
	const std::string err = sys::read_regular_file(bytes, path, MAX_FILE_SIZE, "settings file", &failure);
	if (!err.empty()) {
		QLOG_ERROR("SettingMgrInterface::load_file %1%", err);
		return (failure == sys::ReadFailure_READ) ? Err_READ_STREAM : Err_READ_OPEN;
	}
	text.assign(bytes.begin(), bytes.end());
	// The parser takes lines: the last one ends like the others.
	if (!text.empty() && text.back() != '\n') {
		text += '\n';
	}
	return 0;
}

int SettingMgrInterface::load_settings(const std::string& path)
{
	std::string text;
	int err = load_file(text, path);
	if (err != 0) {
		return err;
	}
	ConfKeyFactory& factory = ConfKeyFactory::get_instance();
	std::unique_ptr<ConfKeyInterface> tree(factory.create_key(text));
	if (!tree) {
		return factory.get_last_error() - Err_PARSE_OFFSET;
	}
	// A file that fails part-way is refused whole: loading only its first keys would
	// silently drop the rest of the user's settings.
	if (factory.get_last_error() != 0) {
		return factory.get_last_error() - Err_PARSE_OFFSET;
	}

	std::unique_ptr<ConfKeyMulti> root;
	if (ConfKeyMulti* m = dynamic_cast<ConfKeyMulti*>(tree.get())) {
		tree.release();
		root.reset(m);
	} else if (ConfKeyData* d = dynamic_cast<ConfKeyData*>(tree.get())) {
		const ConfKeyContentMulti* list = dynamic_cast<const ConfKeyContentMulti*>(d->use_content());
		if (list == nullptr || list->get_nbr_contents() != 0) {
			return Err_ROOT_KIND;
		}
		root.reset(new ConfKeyMulti(d->get_name()));
	} else {
		return Err_ROOT_KIND;
	}

	do_load_settings_pre(*root, path, err);
	for (size_t i = 0; i < _client_list.size() && err == 0; ++i) {
		err = _client_list[i]->load_settings(*root);
	}
	do_load_settings_post(*root, path, err);
	return err;
}

void SettingMgrInterface::do_load_settings_pre(const ConfKeyMulti&, const std::string&, int&) {}
void SettingMgrInterface::do_load_settings_post(const ConfKeyMulti&, const std::string&, int&) {}
void SettingMgrInterface::do_save_settings_pre(ConfKeyMulti&, const std::string&, int&) {}
void SettingMgrInterface::do_save_settings_post(ConfKeyMulti&, const std::string&, int&) {}

}  // namespace basic
