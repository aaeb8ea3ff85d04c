--!strict
-- The thirteen biomes: what a generated level is made of and dressed with.
-- The defaults are applied here, so every biome has every field; the
-- program reads the same table and checks it.

local DEFAULTS = {
	{ "patches", {} },
	{ "path", "" },
	{ "blend", false },
	{ "edgeMask", "BlendEdge" },
	{ "ambient", 140 },
	{ "large", {} },
	{ "medium", {} },
	{ "small", {} },
	{ "wall", {} },
	{ "largeEvery", 90 },
	{ "mediumEvery", 45 },
	{ "smallEvery", 18 },
	{ "wallEvery", 4 },
	{ "weight", 3 },
	{ "climate", "Mild" },
	{ "style", "Natural" },
	{ "chests", {} },
}

local SACKS = { "SackChestLarge1", "SackChestLarge2", "SackChestMedium1", "SackChestMedium2" }
local WOODS = { "StumpChest1", "SackChestLarge1", "SackChestMedium2" }

local biomes = {
	{
		name = "Dungeon", title = "the Dungeon", wallSet = "DungeonStone", floor = "DungeonStoneDark",
		ambient = 120, largeEvery = 140, style = "Built",
		patches = { "DungeonStoneMuddy" },
		large = { "Column6" },
		medium = { "Barrel", "Barrel2", "CaveRocksMediumImmobile" },
		small = { "ArmBoneImmobile", "LegBoneImmobile", "SkullImmobile", "CaveRocksPebblesImmobile", "CaveRocksTinyImmobile" },
		wall = { "Torch", "Barrel2" },
	},
	{
		name = "Crypt", title = "the Crypt", wallSet = "DungeonStone", floor = "GreenBrick",
		ambient = 110, largeEvery = 110, style = "Built",
		patches = { "CryptFloor" },
		large = { "Coffin1", "Coffin2", "Coffin3", "Coffin4", "Column6" },
		medium = { "Monument1", "Tombstone1", "Tombstone5" },
		small = { "ArmBoneImmobile", "LegBoneImmobile", "SkullImmobile" },
		wall = { "Statue2a", "Statue2c", "Statue2e", "Statue2g", "Torch" },
	},
	{
		name = "Castle", title = "the Castle", wallSet = "BrickBlue", floor = "TileDark",
		ambient = 150, largeEvery = 150, smallEvery = 60, style = "Built",
		patches = { "RedBrick6" },
		large = { "CathedralColumn3" },
		medium = { "Barrel", "Barrel2", "SquareTable1" },
		small = { "CaveRocksPebblesImmobile" },
		-- A bookcase faces its wall's way.
		wall = { "Torch", "Bookcase1", "Bookcase2", "Barrel2" },
	},
	{
		name = "Mines", title = "the Mines", wallSet = "ManaMineWall", floor = "ManaMineDirt",
		path = "DirtCrackedDark", blend = true, ambient = 120,
		patches = { "DirtCrackedLight" },
		large = { "MineBeam1", "MineBeam2" },
		medium = { "MinePost3", "MinePost4", "Barrel", "CaveRocksMediumImmobile" },
		small = { "CaveRocksPebblesImmobile", "CaveRocksTinyImmobile", "MiningShovelInGround" },
		wall = { "TorchPole", "Barrel", "BarrelWithTools2" },
		chests = SACKS,
	},
	{
		name = "Cave", title = "the Caves", wallSet = "CaveWall2", floor = "CaveHardBrown",
		path = "DirtDark2", blend = true, ambient = 110, wallEvery = 7,
		patches = { "CaveHardTan", "CaveHardDark" },
		large = { "CaveRockPillarTall1", "CaveRockPillarTall2", "CaveBoulders" },
		medium = { "CaveRockPillarShort1", "CaveRockPillarShort2", "LargeStalagmite", "SmallStalagmite", "CaveRocksLargeImmobile" },
		small = { "CaveRocksPebblesImmobile", "CaveRocksSmallImmobile", "Mushroom1", "Mushroom3" },
		wall = { "TorchPole" },
		chests = SACKS,
	},
	{
		name = "Forest", title = "the Forest", wallSet = "DecidiousWallGreen", floor = "GrassNorm",
		path = "DirtDark2", blend = true, ambient = 170, largeEvery = 70, smallEvery = 12, style = "Open",
		patches = { "GrassDense", "GrassSparse2" },
		large = { "TreeForest01", "TreeForest02", "TreeForest03", "TreeForest04", "TreeForest05" },
		medium = { "Bush2", "Bush3", "Bush6", "Bush12", "FoliageDense1", "CaveRocksSmallImmobile" },
		small = { "Plant4", "Plant5", "PlantForest1", "PlantFern1", "FlowersYellowSparse", "FlowersPurpleSparse", "Mushroom4", "Mushroom5" },
		wall = { "FoliageDense1", "Bush6" },
		chests = WOODS,
	},
	{
		name = "Beach", title = "the Beach", wallSet = "CaveWall2", floor = "DirtSand",
		path = "DirtLight2", blend = true, ambient = 190, wallEvery = 6, style = "Open",
		patches = { "DirtLighter" },
		large = { "TreeGalava06", "TreeGalava07", "TreeGalava10" },
		medium = { "CaveRockPillarShort1", "CaveRockPillarShort2", "PlantFern2", "PlantFern3" },
		small = { "BeachStarfish", "BeachShellSmall", "Plant1", "PlantBarren1" },
		wall = { "PlantFern4", "CaveRockPillarShort1" },
		chests = SACKS,
	},
	{
		name = "Swamp", title = "the Swamp", wallSet = "RootLight", floor = "SwampGrass",
		path = "DirtDark2", blend = true, ambient = 130, largeEvery = 120, smallEvery = 12,
		patches = { "WeedsSparse" },
		large = { "TreeSwampTrunk2" },
		medium = { "PlantFern1", "PlantForest1", "Mushroom3", "CaveRocksSmallImmobile" },
		small = { "Plant3", "GrassTuft1", "GrassTuft2", "Mushroom2" },
		wall = { "PlantFern1", "Plant3" },
		chests = WOODS,
	},
	{
		name = "Desert", title = "the Desert", wallSet = "Dirt", floor = "DirtSand",
		path = "DirtLight2", blend = true, ambient = 215, largeEvery = 120, mediumEvery = 70, smallEvery = 30,
		wallEvery = 6, style = "Open",
		patches = { "DirtCrackedLight", "DirtLighter" },
		large = { "OldTree1", "OldTree2", "OldTree3", "OldTree4", "RuinsColumnOutdoor01", "RuinsColumnOutdoor02", "RuinsColumnOutdoor03", "RuinsColumnOutdoor04" },
		medium = { "StatueRuin1", "StatueRuin2", "StatueRuin3", "StatueRuin4", "CaveRockPillarShort1", "BoulderCaveImmobile" },
		small = { "SkullImmobile", "ArmBoneImmobile", "LegBoneImmobile", "CaveRocksPebblesImmobile", "PlantBarren1" },
		wall = { "RuinsColumnOutdoor05", "RuinsColumnOutdoor06", "StatueRuin5", "StatueRuin6" },
		chests = SACKS,
	},
	{
		name = "Grasslands", title = "the Grasslands", wallSet = "FieldStoneShort", floor = "Grass",
		path = "DirtLight2", blend = true, ambient = 205, largeEvery = 220, mediumEvery = 80, smallEvery = 10,
		wallEvery = 5, style = "Open",
		patches = { "GrassDenseYellow", "GrassSparseYellow", "GrassDense" },
		large = { "TreeApple", "TreeGreen1", "TreeGreen2", "TreeGreen3" },
		medium = { "Bush1", "Bush2", "Bush4", "Bush5", "Stump1", "Stump2" },
		small = { "FlowersYellowSparse", "FlowersWhiteSparse", "FlowersBlueSparse", "FlowersPurpleSparse", "GrassTuft1", "GrassTuft2", "GrassTuft3", "Plant2Flowered" },
		wall = { "Bush4", "FlowersYellowDense", "FlowersWhiteDense" },
		chests = WOODS,
	},
	{
		name = "Ice", title = "the Frozen Wastes", wallSet = "IceWall", floor = "IceFloorRough",
		blend = true, ambient = 170, wallEvery = 7, weight = 1, climate = "Freezing",
		patches = { "IceFloorDeepBlue", "IceFloorDark" },
		large = { "TreeSnowCovered1", "TreeSnowCovered2", "TreeSnowCovered3", "TreeSnowCovered4", "TreeSnowCovered5" },
		medium = { "CaveRocksSmallImmobile", "CaveRocksLargeImmobile" },
		small = { "CaveRocksTinyImmobile", "CaveRocksPebblesImmobile" },
		wall = { "TreeSnowCovered6" },
	},
	{
		-- No path: its edges would glow as lava's do.
		name = "Lava", title = "the Lava Fields", wallSet = "Volcano", floor = "VolcanicCraggy",
		blend = true, edgeMask = "LavaEdgeBlackDirt", ambient = 120, largeEvery = 110, wallEvery = 7, weight = 1,
		climate = "Scorching",
		patches = { "Lava" },
		large = { "CaveRockPillarTall1", "CaveRockPillarTall2", "LavaHardened1", "LavaHardened2" },
		medium = { "LavaHardened3", "LavaHardened4", "CaveRocksLargeImmobile", "LavaFountain" },
		small = { "SkullImmobile", "CaveRocksPebblesImmobile", "CaveRocksSmallImmobile" },
		wall = { "TorchPole", "CaveRockPillarShort2" },
	},
	{
		name = "Shop", title = "the Shop", wallSet = "DunMirCathedral", floor = "OakWoodFloor",
		blend = true, edgeMask = "RugRedEdge", ambient = 180, mediumEvery = 70, smallEvery = 1000, wallEvery = 3,
		style = "Built",
		patches = { "RugRed" },
		medium = { "RoundTableWithFood", "SquareTable1", "DarkWoodenChair1", "Barrel2" },
		wall = {
			"TraderShelves1", "TraderShelves2", "TraderClothesRack1", "TraderClothesRack2", "TraderHelmShelf1",
			"TraderBowRack1", "TraderBowRack2", "TraderArmorRack2", "TraderPoleArm3", "TraderPoleArm4", "TraderAppleCrate",
		},
	},
}

for i = 1, #biomes do
	local b = biomes[i]
	for j = 1, #DEFAULTS do
		local field, value = DEFAULTS[j][1], DEFAULTS[j][2]
		if b[field] == nil then
			b[field] = value
		end
	end
end

return {
	biomes = biomes,
	-- A harming floor burns whatever stands on it.
	harmingFloors = { "Lava" },
}
