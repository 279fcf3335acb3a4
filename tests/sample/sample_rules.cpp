// The sample data root's rules file "Default.rul": every key of the rules
// model with a well-formed value, in DOS line endings as the game's own files
// have them, with comments, blank lines and a key the model does not know.
#include <string>

#include "tests/sample/sample_root.h"

namespace toskavel_test {

namespace {

// Bracketed sections of Key = Value lines; values include dice expressions such as 2d6+1 or 1d4-1,
// On/Off switches, words such as Low, Average or VeryHigh, plain numbers and comma pairs such as
// 5,-5, with comment and blank lines in between.
const char* const kSampleRules[] = {
    "// Sample rules for the synthetic data root",
    "",
    "[HEROES]",
    "FirstHeroCost = 2d6+1",
    "NextHeroCost = 3d6-2",
    "FirstHeroChance = 100",
    "FirstHeroMultiplayerChance = 80",
    "NextHeroChance = 25",
    "NextHeroMultiplayerChance = 20",
    "BonusHeroesIfNone = On",
    "ExtraBonusHeroesIfNoneMultiplayer = Off",
    "BonusHeroesIfNoneTurn = 5",
    "InitialHeroes = On",
    "InitialType1Heroes = Off",
    "SubsequentHeroes = On",
    "MaxHeroesPerSide = 4",
    "XPForBlessing = 1",
    "XPForEasyQuest = 2",
    "XPForAverageQuest = 4",
    "XPForHardQuest = 6",
    "XPForVictoryInCity = 3",
    "XPForVictoryInOpen = 2",
    "XPForDefence = 1",
    "XPForSearching = 2",
    "",
    "[ALLIES]",
    "NewHeroAllies = On",
    "HeroAllyNumbers = Low",
    "HeroAllyQuality = Average",
    "FirstHeroAllies = Off",
    "",
    "[QUESTS]",
    "EasyQuests = On",
    "AverageQuests = On",
    "HardQuests = Off",
    "QuestDifficulty = High",
    "QuestGenerosity = VeryLow",
    "",
    "[BUILDING]",
    "BuildCity = 400",
    "BuildSite = 150",
    "BuildLevel2 = 300",
    "BuildLevel3 = 600",
    "",
    "[ARMYSETS]",
    "ArmySetPoints = 12",
    "ArmySetSlotLimits = On",
    "",
    "[COMBAT]",
    "FinalBonusLimit = 5,-5",
    "MoraleFearLimit = -3,3",
    "LeadershipChaosLimit = 0,4",
    "FortifySiegeLimit = -2,6",
    "BaseDiseaseChance = 10",
    "BasePoisonChance = 12",
    "BaseParalyzationChance = 8",
    "BaseCurseChance = 6",
    "BaseAssassinationChance = 3",
    "BaseLightningChance = 15",
    "BaseAcidChance = 9",
    "BaseMedalChance = 20",
    "MedalsForRegulars = On",
    "MedalsForMercs = Off",
    "MedalsForAllies = Off",
    "MedalDice1 = 2",
    "MedalDice2 = 4",
    "MedalDice3 = 6",
    "MedalDice4 = 8",
    "// not part of the model",
    "ChargeBonus = 1",
    "",
    "[SEARCHING]",
    "GuardianDifficulty = VeryHigh",
    "EarlyBaseSuccessChance = 50",
    "EarlyBaseSuccessTurn = 10",
    "BaseSuccessChance = 30",
    "RuinGoldNormal = 2d100",
    "RuinGoldAGrade = 4d100+50",
    "RuinManaNormal = 1d20",
    "RuinManaAGrade = 2d20+5",
    "RuinAlliesNormal = 1d3",
    "RuinAlliesAGrade = 1d4+1",
    "RuinSageGemValue = 3d50",
    "RuinSageMapSize = Average",
    "",
    "[MERCENARIES]",
    "BaseMercChance = 15",
    "FreeMercChance = 5",
    "BaseMercNumber = 1d4-1",
    "BaseMercQuality = Low",
    "BaseMercPrice = High",
};

void write_sample_rules(SampleRoot& root) {
    std::string text;
    // Every entry, the blank ones and the last included, ends in CR LF, so blank entries become
    // empty lines and the file ends with a line break.
    for (const char* line : kSampleRules) {
        text += line;
        text += "\r\n";
    }
    // Listed in the manifest under the default kind "base".
    root.write("Default.rul", text);
}

// Registered as "rules"; by name order it runs after "realm", "records" and "res".
const SampleRegistrar reg("rules", write_sample_rules);

}  // namespace

}  // namespace toskavel_test
