// The bindable actions of the game and of the client's mods, in display order.

export interface KeybindGroup {
    id: string;
    labelRu: string;
    labelEn: string;
}

export type Modifier = 'CONTROL' | 'ALT' | 'SHIFT';

export interface KeybindRow {
    optionsKey: string;
    group: string;
    labelRu: string;
    labelEn: string;
    noteRu?: string;
    noteEn?: string;
    defaultCode: string;
    defaultMods?: Modifier[];
}

export const ALL_GROUP: KeybindGroup = { id: 'all', labelRu: 'Все', labelEn: 'All' };

export const keybindGroups: KeybindGroup[] = [
    { id: 'quorvane', labelRu: 'Сервер Quorvane', labelEn: 'Quorvane server' },
    { id: 'tacz', labelRu: 'Оружие · TaCZ', labelEn: 'Guns · TaCZ' },
    { id: 'tacz_plus', labelRu: 'TaCZ Plus', labelEn: 'TaCZ Plus' },
    { id: 'tacz_tweaks', labelRu: 'TaCZ Tweaks', labelEn: 'TaCZ Tweaks' },
    { id: 'parcool', labelRu: 'Паркур · ParCool', labelEn: 'Parkour · ParCool' },
    { id: 'voice', labelRu: 'Голос', labelEn: 'Voice' },
    { id: 'vanilla', labelRu: 'Minecraft', labelEn: 'Minecraft' },
    { id: 'gear', labelRu: 'Снаряжение', labelEn: 'Gear' },
    { id: 'misc', labelRu: 'Прочее', labelEn: 'Other' },
];

type RowSpec = [optionsKey: string, group: string, defaultCode: string, mods: Modifier | '', labelEn: string, labelRu: string];

const K = (key: string) => `key.keyboard.${key}`;

const SPECS: RowSpec[] = [
    ['key_key.quorvaneclient.menu', 'quorvane', K('m'), '', 'Main menu (/menu)', 'Главное меню (/menu)'],
    ['key_key.quorvaneclient.character', 'quorvane', K('p'), '', 'Character (/character)', 'Персонаж (/character)'],
    ['key_key.quorvaneclient.social', 'quorvane', K('k'), '', 'Team / clans (/team)', 'Команда / кланы (/team)'],
    ['key_key.quorvaneclient.donate', 'quorvane', K('b'), '', 'Donate (/donate)', 'Донат (/donate)'],
    ['key_key.tacz.reload.desc', 'tacz', K('r'), '', 'Reload', 'Перезарядка'],
    ['key_key.tacz.inspect.desc', 'tacz', K('h'), '', 'Inspect', 'Осмотр оружия'],
    ['key_key.tacz.fire_select.desc', 'tacz', K('g'), '', 'Fire mode', 'Режим огня'],
    ['key_key.tacz.refit.desc', 'tacz', K('z'), '', 'Attachments / refit', 'Обвесы / модификация'],
    ['key_key.tacz.aim.desc', 'tacz', 'key.mouse.right', '', 'Aim', 'Прицеливание'],
    ['key_key.tacz.shoot.desc', 'tacz', 'key.mouse.left', '', 'Shoot', 'Выстрел'],
    ['key_key.tacz.crawl.desc', 'tacz', K('c'), '', 'Crawl (TaCZ)', 'Ползком (TaCZ)'],
    ['key_key.tacz.interact.desc', 'tacz', K('o'), '', 'Interact', 'Взаимодействие'],
    ['key_key.tacz.melee.desc', 'tacz', K('v'), '', 'Melee', 'Ближний бой'],
    ['key_key.tacz.zoom.desc', 'tacz', K('v'), '', 'Scope zoom', 'Приближение прицела'],
    ['key_key.tacz.open_config.desc', 'tacz', K('t'), 'ALT', 'TaCZ settings', 'Настройки TaCZ'],
    ['key_key.taczaddon.switch_gun.desc', 'tacz', K('tab'), '', 'Switch gun (addon)', 'Смена оружия (аддон)'],
    ['key_key.taczplus.focus', 'tacz_plus', K('v'), '', 'Focus', 'Focus'],
    ['key_key.taczplus.deadeye', 'tacz_plus', K('z'), '', 'Deadeye', 'Deadeye'],
    ['key_key.taczplus.lean_left', 'tacz_plus', K('q'), '', 'Lean left', 'Наклон влево'],
    ['key_key.taczplus.lean_right', 'tacz_plus', K('e'), '', 'Lean right', 'Наклон вправо'],
    ['key_tacztweaks.key.unload', 'tacz_tweaks', K('unknown'), '', 'Unload magazine', 'Разрядить магазин'],
    ['key_tacztweaks.key.tiltGun', 'tacz_tweaks', K('unknown'), '', 'Tilt gun', 'Наклон оружия'],
    ['key_tacztweaks.key.reduceSensitivity', 'tacz_tweaks', K('unknown'), '', 'Reduce sensitivity', 'Снизить чувствительность'],
    ['key_tacztweaks.key.bolt', 'tacz_tweaks', K('unknown'), '', 'Bolt', 'Передёрнуть затвор'],
    ['key_key.parcool.Dodge', 'parcool', K('x'), '', 'Dodge', 'Dodge'],
    ['key_key.parcool.Crawl', 'parcool', K('c'), '', 'Crawl', 'Crawl'],
    ['key_key.parcool.FastRun', 'parcool', K('left.control'), '', 'Fast run', 'Быстрый бег'],
    ['key_key.parcool.Vault', 'parcool', 'key.mouse.right', '', 'Vault', 'Vault'],
    ['key_key.parcool.WallJump', 'parcool', K('space'), '', 'Wall Jump', 'Wall Jump'],
    ['key_key.parcool.WallSlide', 'parcool', 'key.mouse.right', '', 'Wall Slide', 'Wall Slide'],
    ['key_key.parcool.HorizontalWallRun', 'parcool', K('r'), '', 'Wall Run', 'Wall Run'],
    ['key_key.parcool.ClingToCliff', 'parcool', 'key.mouse.right', '', 'Cling to cliff', 'Cling to cliff'],
    ['key_key.parcool.Breakfall', 'parcool', K('r'), '', 'Breakfall', 'Breakfall'],
    ['key_key.parcool.HangDown', 'parcool', 'key.mouse.right', '', 'Hang Down', 'Hang Down'],
    ['key_key.parcool.HideInBlock', 'parcool', K('c'), '', 'Hide in block', 'Hide in block'],
    ['key_key.parcool.Enable', 'parcool', K('p'), 'CONTROL', 'Toggle ParCool', 'Вкл/выкл ParCool'],
    ['key_key.parcool.openSetting', 'parcool', K('p'), 'ALT', 'ParCool settings', 'Настройки ParCool'],
    ['key_key.plasmovoice.settings', 'voice', K('v'), '', 'Plasmo Voice settings', 'Настройки Plasmo Voice'],
    ['key_key.apocalypsenow.nigthvisionkeybind', 'voice', K('n'), '', 'Night vision (Apocalypse Now)', 'ПНВ (Apocalypse Now)'],
    ['key_key.mm.toggle_nvg', 'voice', K('n'), '', 'NVG (Modern Mayhem)', 'ПНВ (Modern Mayhem)'],
    ['key_key.forward', 'vanilla', K('w'), '', 'Forward', 'Вперёд'],
    ['key_key.back', 'vanilla', K('s'), '', 'Back', 'Назад'],
    ['key_key.left', 'vanilla', K('a'), '', 'Left', 'Влево'],
    ['key_key.right', 'vanilla', K('d'), '', 'Right', 'Вправо'],
    ['key_key.jump', 'vanilla', K('space'), '', 'Jump', 'Прыжок'],
    ['key_key.sneak', 'vanilla', K('left.shift'), '', 'Sneak', 'Красться'],
    ['key_key.sprint', 'vanilla', K('left.control'), '', 'Sprint', 'Бег'],
    ['key_key.inventory', 'vanilla', K('e'), '', 'Inventory', 'Инвентарь'],
    ['key_key.drop', 'vanilla', K('q'), '', 'Drop', 'Выбросить предмет'],
    ['key_key.swapOffhand', 'vanilla', K('f'), '', 'Swap offhand', 'Сменить руку'],
    ['key_key.chat', 'vanilla', K('t'), '', 'Chat', 'Чат'],
    ['key_key.playerlist', 'vanilla', K('tab'), '', 'Player list (Tab)', 'Список игроков (Tab)'],
    ['key_key.screenshot', 'vanilla', K('f2'), '', 'Screenshot', 'Скриншот'],
    ['key_key.togglePerspective', 'vanilla', K('f5'), '', 'Perspective', 'Вид камеры'],
    ['key_key.curios.open.desc', 'gear', K('g'), '', 'Curios', 'Curios'],
    ['key_key.mm.open_backpack', 'gear', K('b'), '', 'Backpack (MM)', 'Рюкзак (MM)'],
    ['key_key.mm.open_rig', 'gear', K('0'), '', 'Rig (MM)', 'Разгрузка (MM)'],
    ['key_key.sdmshop.shopr', 'gear', K('o'), '', 'SDM Shop', 'SDM Shop'],
    ['key_key.lrtactical.normal_attack.desc', 'misc', 'key.mouse.left', '', 'LR Tactical — attack', 'LR Tactical — атака'],
    ['key_key.lrtactical.sp_attack.desc', 'misc', 'key.mouse.right', '', 'LR Tactical — special', 'LR Tactical — особая атака'],
    ['key_key.black_bombardment.drop_bomb', 'misc', K('b'), '', 'Drop bomb', 'Сбросить бомбу'],
    ['key_key.corpse.death_history', 'misc', K('u'), '', 'Death history', 'История смертей'],
];

const NOTES: Record<string, Pick<KeybindRow, 'noteRu' | 'noteEn'>> = {
    'key_key.tacz.reload.desc': {
        noteRu: 'Держи R свободным — не ставь сюда dodge ParCool',
        noteEn: 'Keep R free — do not bind ParCool dodge here',
    },
    'key_key.parcool.Dodge': {
        noteRu: 'Рекомендуем X (не R — конфликт с reload TaCZ)',
        noteEn: 'Recommended X (not R — conflicts with TaCZ reload)',
    },
};

export const keybindRows: KeybindRow[] = SPECS.map(([optionsKey, group, defaultCode, mods, labelEn, labelRu]) => ({
    optionsKey,
    group,
    labelRu,
    labelEn,
    ...NOTES[optionsKey],
    defaultCode,
    ...(mods ? { defaultMods: [mods] } : {}),
}));
