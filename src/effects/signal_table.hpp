// The 204 built-in signals: name, duration, number of waveform values and
// category, indexed by signal index. The waveform values themselves are
// generated at build time (tools/signal-waves) from the counts here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qs::signals {

// Fifteen enumerators in alphabetical order, stored in one byte. Each row of the table names one
// of them.
enum class Category : std::uint8_t {
  Air, Avatar, Cinematic, Earth, Electrical, Essentials, Fire, Game, Materials, Mechanics,
  Spells, Supernatural, UiNotifications, Water, Weapons,
};

// This is both the row count and the length of the rows array, so a rows initializer with more
// than 204 entries does not compile. The index comments in rows run from 0 to 203.
inline constexpr std::size_t count = 204;
// The waveform keeps one value for every source_rate / values_per_second = 48000 / 2000 = 24
// source samples, and counts_match divides by that same 24.
inline constexpr std::uint32_t values_per_second = 2000;
// The rate of the material the waveforms were made from.
inline constexpr std::uint32_t source_rate = 48000;

// One signal, whose position in rows is its signal index. Names are not unique: "Spark" is both
// row 101 (Electrical) and row 135 (Fire), so only the index tells two signals apart.
struct Row {
  std::string_view name;
  // The duration as the shortest decimal of its 32-bit value; it is a whole
  // number of source samples.
  std::string_view duration_text;
  // The waveform value count. counts_match requires it to equal source_frames(duration_text) / 24,
  // rounded down.
  std::uint32_t values;
  // The category the signal is listed under. Rows of one category need not be next to each other
  // in rows.
  Category category;
};

// Source samples at 48000 per second of a decimal duration; not a constant
// expression unless the duration is a whole number of them.
constexpr std::uint32_t source_frames(std::string_view decimal) {
  // digits gathers every digit with the point skipped, and scale ends as 10 to the number of
  // digits after the point. For example, "2.423125" gives digits 2423125 and scale 1000000, so
  // frames = 2423125 x 48000 / 1000000 = 116310.
  std::uint64_t digits = 0, scale = 1;
  bool fraction = false;
  for (char c : decimal) {
    // The point only switches the fraction count on and adds nothing to digits. Any later point is
    // skipped the same way.
    if (c == '.') {
      fraction = true;
      continue;
    }
    // Every other character is taken as a digit by its distance from '0'. No sign, exponent or
    // separator is recognised.
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    // scale grows only for digits after the point, so "17.082" gives scale 1000 and "2.1" gives
    // scale 10.
    if (fraction) scale *= 10;
  }
  // The product is kept in 64 bits because it outgrows 32. The longest duration, "32.75875", gives
  // 3275875 x 48000 = 157242000000.
  std::uint64_t frames = digits * source_rate;
  // A remainder means the duration is not a whole number of source samples. Reaching this throw
  // during constant evaluation makes the call not a constant expression, so counts_match and its
  // static_assert fail to compile; a call at run time throws a const char*. For example, "0.00001"
  // gives 48000 % 100000 = 48000 and ends here.
  if (frames % scale != 0) throw "not a whole number of source samples";
  // The quotient is the source sample count. For row 96 it is 157242000000 / 100000 = 1572420,
  // well within 32 bits.
  return static_cast<std::uint32_t>(frames / scale);
}

using C = Category;
// Indexed by signal index from 0 to 203, one Row each. Rows come in runs of one category, but a
// category can come back later: Avatar covers rows 9 to 42 and again 66 to 71, with Game between
// them. Grouping by category therefore means scanning every row.
inline constexpr std::array<Row, count> rows{{
    {"Pressure Medium 1", "2.423125", 4846, C::Air},  // 0
    {"Pressure Medium 2", "2.419625", 4839, C::Air},  // 1
    {"Pressure Medium 3", "2.475125", 4950, C::Air},  // 2
    {"Vapor", "8.052625", 16105, C::Air},  // 3
    {"Whoosh 1", "2.886625", 5773, C::Air},  // 4
    {"Whoosh 2", "1.2695", 2539, C::Air},  // 5
    {"Whoosh 3", "1.420625", 2841, C::Air},  // 6
    {"Wind 1", "17.082", 34164, C::Air},  // 7
    {"Wind 2", "20.98475", 41969, C::Air},  // 8
    {"Breath 1", "5.392375", 10784, C::Avatar},  // 9
    {"Breath 2", "2.840125", 5680, C::Avatar},  // 10
    {"Chills", "3.89275", 7785, C::Avatar},  // 11
    {"Heartbeat 1", "5.020375", 10040, C::Avatar},  // 12
    {"Heartbeat 2", "2.27275", 4545, C::Avatar},  // 13
    {"Jump 1", "0.491625", 983, C::Avatar},  // 14
    {"Jump 2", "0.485", 970, C::Avatar},  // 15
    {"Wound 1", "3.514", 7028, C::Avatar},  // 16
    {"Wound 2", "2.730375", 5460, C::Avatar},  // 17
    {"Bite 1", "0.2425", 485, C::Avatar},  // 18
    {"Bite 2", "0.295125", 590, C::Avatar},  // 19
    {"Bullet 1", "0.321375", 642, C::Avatar},  // 20
    {"Bullet 2", "0.191875", 383, C::Avatar},  // 21
    {"Cut 1", "0.332625", 665, C::Avatar},  // 22
    {"Cut 2", "0.316", 632, C::Avatar},  // 23
    {"Energical Injury In", "0.46175", 923, C::Avatar},  // 24
    {"Energical Injury Loop", "2.85425", 5708, C::Avatar},  // 25
    {"Energical Injury Out", "0.292375", 584, C::Avatar},  // 26
    {"Punch 1", "0.527625", 1055, C::Avatar},  // 27
    {"Punch 2", "0.458125", 916, C::Avatar},  // 28
    {"Punch 3", "0.440875", 881, C::Avatar},  // 29
    {"Stabbing 1", "0.856", 1712, C::Avatar},  // 30
    {"Stabbing 2", "0.563625", 1127, C::Avatar},  // 31
    {"Touch 1", "0.153375", 306, C::Avatar},  // 32
    {"Touch 2", "0.3965", 793, C::Avatar},  // 33
    {"Ammo 1", "0.237375", 474, C::Avatar},  // 34
    {"Ammo 2", "0.231625", 463, C::Avatar},  // 35
    {"Coin 1", "0.354875", 709, C::Avatar},  // 36
    {"Coin 2", "0.40275", 805, C::Avatar},  // 37
    {"Gear 1", "0.560875", 1121, C::Avatar},  // 38
    {"Gear 2", "0.571125", 1142, C::Avatar},  // 39
    {"Life Health 1", "0.50475", 1009, C::Avatar},  // 40
    {"Life Health 2", "0.50325", 1006, C::Avatar},  // 41
    {"Mana 1", "0.276625", 553, C::Avatar},  // 42
    {"Mana 2", "0.230625", 461, C::Game},  // 43
    {"Point 1", "0.537125", 1074, C::Game},  // 44
    {"Point 2", "0.53325", 1066, C::Game},  // 45
    {"Weapon 1", "0.519875", 1039, C::Game},  // 46
    {"Weapon 2", "0.592125", 1184, C::Game},  // 47
    {"Achievement 1", "2.619375", 5238, C::Game},  // 48
    {"Achievement 2", "3.703125", 7406, C::Game},  // 49
    {"Achievement 3", "2.0205", 4041, C::Game},  // 50
    {"Levelup 1", "1.999375", 3998, C::Game},  // 51
    {"Levelup 2", "1.211875", 2423, C::Game},  // 52
    {"Levelup 3", "2.931625", 5863, C::Game},  // 53
    {"Newgear 1", "3.372375", 6744, C::Game},  // 54
    {"Newgear 2", "2.1", 4200, C::Game},  // 55
    {"Newgear 3", "1.292", 2584, C::Game},  // 56
    {"Biohazard", "4.663", 9326, C::Game},  // 57
    {"Blockage Loop", "5.503875", 11007, C::Game},  // 58
    {"Burning Intro", "3.063125", 6126, C::Game},  // 59
    {"Burning Loop", "7.181375", 14362, C::Game},  // 60
    {"Burning Outro", "3.6", 7200, C::Game},  // 61
    {"Cursed Loop", "3.0105", 6021, C::Game},  // 62
    {"Deaf Intro", "1.996", 3992, C::Game},  // 63
    {"Deaf Loop", "0.872625", 1745, C::Game},  // 64
    {"Deaf Outro", "0.996125", 1992, C::Game},  // 65
    {"Disoriented Loop", "5.903625", 11807, C::Avatar},  // 66
    {"Healing", "2.98175", 5963, C::Avatar},  // 67
    {"Injured", "2.568875", 5137, C::Avatar},  // 68
    {"Madness", "8.028375", 16056, C::Avatar},  // 69
    {"Poison", "6.906375", 13812, C::Avatar},  // 70
    {"Rage Loop", "5.380875", 10761, C::Avatar},  // 71
    {"Air Normal", "3.7105", 7421, C::Cinematic},  // 72
    {"Air Thin", "4.187125", 8374, C::Cinematic},  // 73
    {"Bass Drum", "4.5105", 9021, C::Cinematic},  // 74
    {"Boom Beat", "0.632", 1264, C::Cinematic},  // 75
    {"Crash Percussive", "4.123125", 8246, C::Cinematic},  // 76
    {"Crash Swell", "5.5615", 11123, C::Cinematic},  // 77
    {"Drum Rolls", "4.175", 8350, C::Cinematic},  // 78
    {"Floor Tom", "0.6115", 1223, C::Cinematic},  // 79
    {"Gong", "5.369125", 10738, C::Cinematic},  // 80
    {"Low Drop Rattle", "6.148125", 12296, C::Cinematic},  // 81
    {"Low Drop Slick", "6.5215", 13043, C::Cinematic},  // 82
    {"Low Vibration", "3.82175", 7643, C::Cinematic},  // 83
    {"Medium Vibration", "3.866", 7732, C::Cinematic},  // 84
    {"Ride Swell", "3.61275", 7225, C::Cinematic},  // 85
    {"Riser Lfo", "2.01325", 4026, C::Cinematic},  // 86
    {"Riser Rattle", "1.9985", 3997, C::Cinematic},  // 87
    {"Rumble", "3.503125", 7006, C::Cinematic},  // 88
    {"Snare", "3.043375", 6086, C::Cinematic},  // 89
    {"Sting", "1.321", 2642, C::Cinematic},  // 90
    {"Tension", "3.067", 6134, C::Cinematic},  // 91
    {"Whoosh", "5.931875", 11863, C::Cinematic},  // 92
    {"Cracking", "5.855125", 11710, C::Earth},  // 93
    {"Earthquake", "3.889125", 7778, C::Earth},  // 94
    {"Rockslide", "8.48125", 16962, C::Earth},  // 95
    {"Volcano Eruption", "32.75875", 65517, C::Earth},  // 96
    {"Buzz", "1.699875", 3399, C::Electrical},  // 97
    {"Electrocution 1", "0.959", 1918, C::Electrical},  // 98
    {"Electrocution 2", "0.3915", 783, C::Electrical},  // 99
    {"Shock Arcs", "1.277375", 2554, C::Electrical},  // 100
    {"Spark", "0.937375", 1874, C::Electrical},  // 101
    {"Thunderbolt Big", "3.365875", 6731, C::Electrical},  // 102
    {"Thunderbolt Medium", "4.005875", 8011, C::Electrical},  // 103
    {"Zap 1", "1.19525", 2390, C::Electrical},  // 104
    {"Zap 2", "1.691", 3382, C::Electrical},  // 105
    {"Zap 3", "0.518875", 1037, C::Electrical},  // 106
    {"Zap 4", "0.67925", 1358, C::Electrical},  // 107
    {"Click Medium", "0.01325", 26, C::Essentials},  // 108
    {"Click Resonant 1", "0.5255", 1051, C::Essentials},  // 109
    {"Click Resonant 2", "0.636625", 1273, C::Essentials},  // 110
    {"Click Resonant 3", "0.422375", 844, C::Essentials},  // 111
    {"Click Rough 1", "0.085125", 170, C::Essentials},  // 112
    {"Click Rough 2", "0.073875", 147, C::Essentials},  // 113
    {"Decelerating Lfo", "4.087", 8174, C::Essentials},  // 114
    {"Down Lfo Noise", "1.509125", 3018, C::Essentials},  // 115
    {"Down Lfo Sine", "1.0785", 2157, C::Essentials},  // 116
    {"Down Particles", "1.312625", 2625, C::Essentials},  // 117
    {"Noise", "0.99875", 1997, C::Essentials},  // 118
    {"Particles Dense", "2.006375", 4012, C::Essentials},  // 119
    {"Particles Rare", "1.90475", 3809, C::Essentials},  // 120
    {"Pwm Down", "3.960375", 7920, C::Essentials},  // 121
    {"Pwm Up", "3.943875", 7887, C::Essentials},  // 122
    {"Sine", "0.382125", 764, C::Essentials},  // 123
    {"Up Lfo Noise", "1.1245", 2249, C::Essentials},  // 124
    {"Up Particles", "3.500625", 7001, C::Essentials},  // 125
    {"Airblow", "5.483875", 10967, C::Fire},  // 126
    {"Blast 1", "3.818875", 7637, C::Fire},  // 127
    {"Blast 2", "3.154125", 6308, C::Fire},  // 128
    {"Cracks", "6.5595", 13119, C::Fire},  // 129
    {"Deepcombustion", "6.332", 12664, C::Fire},  // 130
    {"Explosion 1", "3.355875", 6711, C::Fire},  // 131
    {"Explosion 2", "4.687", 9374, C::Fire},  // 132
    {"Explosion 3", "3.568625", 7137, C::Fire},  // 133
    {"Ignition", "2.781125", 5562, C::Fire},  // 134
    {"Spark", "0.557375", 1114, C::Fire},  // 135
    {"Collision Metal 1", "0.738625", 1477, C::Materials},  // 136
    {"Collision Metal 2", "1.03375", 2067, C::Materials},  // 137
    {"Collision Plastic 1", "0.062375", 124, C::Materials},  // 138
    {"Collision Plastic 2", "0.064625", 129, C::Materials},  // 139
    {"Collision Plastic 3", "0.252875", 505, C::Materials},  // 140
    {"Collision Plastic 4", "0.122125", 244, C::Materials},  // 141
    {"Collision Rubber 1", "0.329875", 659, C::Materials},  // 142
    {"Collision Rubber 2", "0.32325", 646, C::Materials},  // 143
    {"Collision Wood 1", "0.225375", 450, C::Materials},  // 144
    {"Collision Wood 2", "0.407875", 815, C::Materials},  // 145
    {"Cracking Wood", "3.611125", 7222, C::Materials},  // 146
    {"Friction Metal", "1.443875", 2887, C::Materials},  // 147
    {"Friction Plastic", "5.111375", 10222, C::Materials},  // 148
    {"Friction Rubber", "6.219", 12438, C::Materials},  // 149
    {"Friction Wood", "5.055", 10110, C::Materials},  // 150
    {"Engine 1", "2.75475", 5509, C::Mechanics},  // 151
    {"Engine 2", "1.995625", 3991, C::Mechanics},  // 152
    {"Engine 3", "2.70075", 5401, C::Mechanics},  // 153
    {"Pump", "0.174875", 349, C::Mechanics},  // 154
    {"Scratch 1", "0.02675", 53, C::Mechanics},  // 155
    {"Scratch 2", "0.191625", 383, C::Mechanics},  // 156
    {"Translate 1", "0.07675", 153, C::Mechanics},  // 157
    {"Translate 2", "0.102", 204, C::Mechanics},  // 158
    {"Zip 1", "1.395875", 2791, C::Mechanics},  // 159
    {"Zip 2", "1.1675", 2335, C::Mechanics},  // 160
    {"Comet", "2.97025", 5940, C::Spells},  // 161
    {"Overdrive", "7.78875", 15577, C::Spells},  // 162
    {"Pulse", "4.153625", 8307, C::Spells},  // 163
    {"Shackles", "4.924875", 9849, C::Spells},  // 164
    {"Desintegration", "7.820125", 15640, C::Supernatural},  // 165
    {"Energy Burst 1", "3.988125", 7976, C::Supernatural},  // 166
    {"Energy Burst 2", "4.139875", 8279, C::Supernatural},  // 167
    {"Magic Spell 1", "2.3305", 4661, C::Supernatural},  // 168
    {"Magic Spell 2", "2.941375", 5882, C::Supernatural},  // 169
    {"Materialisation", "5.185875", 10371, C::Supernatural},  // 170
    {"Teleportation", "6.0185", 12037, C::Supernatural},  // 171
    {"Time Freeze", "3.83925", 7678, C::Supernatural},  // 172
    {"Time Travel", "7.906125", 15812, C::Supernatural},  // 173
    {"Time Warp", "7.746875", 15493, C::Supernatural},  // 174
    {"Advice", "0.544", 1088, C::UiNotifications},  // 175
    {"Alarm", "1.87175", 3743, C::UiNotifications},  // 176
    {"Error", "0.607125", 1214, C::UiNotifications},  // 177
    {"Message", "1.8975", 3795, C::UiNotifications},  // 178
    {"Query", "0.27875", 557, C::UiNotifications},  // 179
    {"Reminder", "0.75375", 1507, C::UiNotifications},  // 180
    {"Success", "0.5345", 1069, C::UiNotifications},  // 181
    {"Timer", "6.84025", 13680, C::UiNotifications},  // 182
    {"Warning", "0.779625", 1559, C::UiNotifications},  // 183
    {"Boiling", "5.186", 10372, C::Water},  // 184
    {"Dive 1", "3.808875", 7617, C::Water},  // 185
    {"Dive 2", "3.49525", 6990, C::Water},  // 186
    {"Freeze", "3.698875", 7397, C::Water},  // 187
    {"Rain Flow Heavy", "6.54925", 13098, C::Water},  // 188
    {"Rain Flow Light", "7.809875", 15619, C::Water},  // 189
    {"Splash 1", "1.102875", 2205, C::Water},  // 190
    {"Splash 2", "0.665375", 1330, C::Water},  // 191
    {"Machinegun 1", "0.46425", 928, C::Weapons},  // 192
    {"Machinegun 2", "0.525", 1050, C::Weapons},  // 193
    {"Pistol 1", "0.267125", 534, C::Weapons},  // 194
    {"Pistol 2", "0.3005", 601, C::Weapons},  // 195
    {"Rifle 1", "0.65", 1300, C::Weapons},  // 196
    {"Rifle 2", "0.630375", 1260, C::Weapons},  // 197
    {"Shotgun 1", "0.473", 946, C::Weapons},  // 198
    {"Shotgun 2", "1.1875", 2375, C::Weapons},  // 199
    {"Smg 1", "0.523125", 1046, C::Weapons},  // 200
    {"Smg 2", "0.52375", 1047, C::Weapons},  // 201
    {"Sniper 1", "0.702625", 1405, C::Weapons},  // 202
    {"Sniper 2", "0.51525", 1030, C::Weapons},  // 203
}};

// Every duration is a whole number of source samples, and the waveform holds
// one value per 24 of them: floor(duration x 2000) values.
consteval bool counts_match() {
  // Each row's source sample count, divided by 24 and truncated, must equal its values. For
  // example, "0.01325" gives 1325 x 48000 / 100000 = 636 samples and 636 / 24 = 26.5, truncated to
  // row 108's 26. Likewise, "32.75875" gives 1572420 / 24 = 65517 for row 96.
  for (const Row& row : rows)
    if (source_frames(row.duration_text) / (source_rate / values_per_second) != row.values) return false;
  // Reached only when all 204 rows matched. A duration that source_frames cannot turn into whole
  // samples ends constant evaluation before this point.
  return true;
}
// Evaluated at compile time. Editing a duration or a count out of step with the other stops the
// build, and so does a duration that is not a whole number of source samples.
static_assert(counts_match());

// Adds up the values of all rows in 32-bit arithmetic. The total, 1116215, is far below the 32-bit
// limit.
consteval std::uint32_t total_values() {
  std::uint32_t total = 0;
  for (const Row& row : rows) total += row.values;
  return total;
}
// Pins the sum of every row's values. Changing, adding or removing a count also requires changing
// this number, or the build stops here.
static_assert(total_values() == 1116215);

}  // namespace qs::signals
