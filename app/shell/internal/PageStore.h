#pragma once
// Writes one page value into a settings object when it differs from the
// stored one, keeping the key's access level, and notes the difference.
//
//   StoreSetting(probe, &ZProbeSettings::GetProbeVolume, &ZProbeSettings::SetProbeVolume, m_volume, changed);

template <class Settings, class Stored, class Value>
void StoreSetting(Settings& settings, Stored (Settings::*get)(int*) const,
                  void (Settings::*set)(Stored, const int*), const Value& value, bool& changed)
{
    const Stored stored = static_cast<Stored>(value);
    if ((settings.*get)(nullptr) == stored) return;
    (settings.*set)(stored, nullptr);
    changed = true;
}
