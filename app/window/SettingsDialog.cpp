/*
 * Edits a server description: m_Values and a few extra boxes hold the values, fields() ties
 * control ids to those members, and DoDataExchange moves data both ways over that table. Loading
 * fills a fresh record from the file, spreads it over the members, the rotation list and the two
 * member dialogs, and then updates the controls. The click handlers must run after that, because
 * they read the controls and not the members. Saving goes the other way: controls to members,
 * collect() to one record, writeSDS() to the file. The rotation is edited in the list box itself,
 * and collect() reads it from there.
 */
#include "app/window/SettingsDialog.h"

#include "app/window/StockMissionsDialog.h"
#include "interfaces/common/CfgReader.h"
#include "interfaces/common/TextHelpers.h"
#include "platform/DataExchange.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <set>
#include <type_traits>

namespace
{
// Label and pattern alternate between the '|' signs, and the double '|' ends the list.
const char* const SDS_FILTER = "Server Description (SDS)|*.sds||";
const char* const MISSION_FILTER = "Binary mission file|*.msnbin|Mission file|*.mission||";
// Shared by the Cooperative and Dogfight radio buttons, so that checking one clears the other.
constexpr int DOGFIGHT_GROUP = 1;

// The constructor walks this table after the field controls exist: an id that already has a
// control just gets its caption, and the remaining ids are created as buttons there.
const struct
{
  int m_iId;
  const char* m_pCaption;
} BUTTON_CAPTIONS[] = {
    {IDC_RANKED, "ranked server"}, {IDC_COOPERATIVE, "Cooperative"}, {IDC_DOGFIGHT, "Dogfight"},
    {IDC_ALLOW_MOUSE_JOY, "Allow MouseJoy"}, {IDC_KILL_NOTIFICATION, "Kill notification"},
    {IDC_FRIENDLY_FIRE_RETURN, "Friendly fire return"}, {IDC_FINISH_IF_LANDED, "Finish mission if landed"},
    {IDC_COALITION_BALANCER, "Coalition balancer"}, {IDC_LOCK_PAYLOADS, "Lock payloads"},
    {IDC_LOCK_SKINS, "Lock skins"}, {IDC_LOCK_FUEL_LOADS, "Lock fuel loads"}, {IDC_LOCK_WEAPON_MODS, "Lock weapon mods"},
    {IDC_LOCK_TANK_AIM, "Lock PlayerTank AI aim"}, {IDC_LOCK_INJECTORS, "Lock Injectors"},
    {IDC_ALLOW_MARSHALS, "Allow Marshals"}, {IDC_USE_MARSHALS_RESTRICTION, "Use Marshals Restriction"},
    {IDC_IDLE_UNLIMITED, "Unlimited"}, {IDC_ROUND_UNLIMITED, "Unlimited"}, {IDC_PING_UNLIMITED, "Unlimited"},
    {IDC_SHUTDOWN_UNLIMITED, "Unlimited"}, {IDC_EXTERNAL, "External"}, {IDC_RANDOM_ROTATION, "random rotation"},
    {IDC_RELOAD_NOW, "Reload server config now"}, {IDC_TACVIEW, "Allow tacview record"},
    {IDOK, "Save and Close"}, {IDCANCEL, "Close"}, {IDC_LOAD, "Load"}, {IDC_ADD_MISSION, "Add"},
    {IDC_DELETE_MISSION, "Delete"}, {IDC_STOCK_MISSIONS, "Stock Missions"}, {IDC_DIFFICULTY, "Difficulty settings"},
    {IDC_REMOTE_CONSOLE, "Remote console"},
};

// The radio handlers enable one of these two sets and disable the other, so a control that depends
// on the game mode belongs in exactly one of them.
const int COOPERATIVE_SET[] = {IDC_LOBBY_TIMER, IDC_COOP_QUORUM};
const int DOGFIGHT_SET[] = {IDC_COALITION_BALANCER, IDC_PENALTY_TIMEOUT, IDC_RESPAWN_TIMEOUT,
                            IDC_COALITION_CHANGE_TIMEOUT, IDC_TEAM_POINTS, IDC_ROUND_TIME, IDC_ROUND_UNLIMITED};

bool isSeparator(char c)
{
  return c == '/' || c == '\\';
}

// The rotation entry of a mission file: its path below data/Multiplayer (either separator)
// without the extension. False for a file outside that folder, whose entry would never load;
// an empty entry for a file name without an extension.
bool rotationEntry(const std::string& path, std::string& entry)
{
  static const std::string FOLDER = "Multiplayer";
  // The folder name may also occur earlier in the path, so a failed match moves on to the next
  // one. For "C:/Multiplayer/data/Multiplayer/Dogfight/a.msnbin" the match at 3 is rejected, the
  // second is taken, and the entry is "Dogfight/a".
  for (std::size_t at = path.find(FOLDER); at != std::string::npos; at = path.find(FOLDER, at + 1))
  {
    std::size_t after = at + FOLDER.size();
    // The bound checks stand before the accesses they guard: at least five characters are needed
    // in front for "data" and its separator, and one behind for the closing separator.
    if (at < 5 || path.compare(at - 5, 4, "data") != 0 || !isSeparator(path[at - 1]) || after >= path.size() ||
        !isSeparator(path[after]))
      continue;
    std::string rest = path.substr(after + 1);
    std::size_t dot = rest.rfind('.');
    std::size_t separator = rest.find_last_of("/\\");
    // A dot counts only in the last part of the path. In "v1.2/duel" the dot at 2 lies before the
    // separator at 4, so it belongs to a folder and the entry stays empty.
    bool named = dot != std::string::npos && (separator == std::string::npos || dot > separator);
    entry = named ? rest.substr(0, dot) : std::string();
    return true;
  }
  return false;
}
} // namespace

// The stock map is kept by pointer and must outlive the dialog, while the network defaults are
// copied. Controls are created here and not when the dialog opens, so loadSDS() can fill the
// rotation list beforehand.
CSettingsDialog::CSettingsDialog(const TStockMissionMap* stock, const SNetworkDefaults* defaults)
  : CDialog(IDD_SETTINGS), m_pStockMissions(stock), m_NetworkDefaults(defaults ? *defaults : SNetworkDefaults()),
    m_Rotation(createItem<CListBox>(IDC_ROTATION))
{
  setWindowText("Dialog");
  // The fields a fresh dialog shows until Load fills them.
  SSdsDescription& v = m_Values;
  v.m_iPreset = 1;
  v.m_bKillNotification = v.m_bFriendlyFireReturn = v.m_bCoalitionsBalancer = false;
  v.m_bAllowMarshals = v.m_bUseMarshalsRestriction = false;
  v.m_iPenaltyTimeout = v.m_iRespawnTimeout = v.m_iCoalitionChangeTimeout = v.m_iFinishMissionTimeout = 0;
  v.m_iMissionEndTimeout = v.m_iIdleKickTimeout = v.m_iTdmPointsPerRound = v.m_iTdmRoundTime = 0;
  v.m_bExternalIP = v.m_bRandomRotation = false;
  v.m_sServerIP = m_NetworkDefaults.m_sClientIP;
  v.m_iDownloadLimit = v.m_iUploadLimit = 50000;
  v.m_iDownloaderPort = m_NetworkDefaults.m_iDownloaderPort;
  v.m_iTCPPort = m_NetworkDefaults.m_iTCPPort;
  v.m_iUDPPort = m_NetworkDefaults.m_iUDPPort;

  // The member's type picks the control: a bool gets a check box or radio button, a string or
  // number an edit. A new row in fields() therefore needs no extra code here.
  for (const SField& field : fields())
  {
    if (!std::holds_alternative<bool*>(field.m_Value))
      createItem<CEdit>(field.m_iId);
    else if (field.m_iId == IDC_COOPERATIVE || field.m_iId == IDC_DOGFIGHT)
      createItem<CButton>(field.m_iId, BS_AUTORADIOBUTTON, DOGFIGHT_GROUP);
    else
      createItem<CButton>(field.m_iId, BS_AUTOCHECKBOX);
  }
  // Names are added in index order from sdsPresetName(), the same source getPresetIndex() compares
  // with.
  CComboBox& preset = createItem<CComboBox>(IDC_PRESET);
  for (int i = 0; i < 3; ++i)
    preset.addString(sdsPresetName(i));
  for (const auto& caption : BUTTON_CAPTIONS)
  {
    // Relies on the loop over fields() having run; otherwise the check boxes and radio buttons
    // would be created here without their styles.
    CWnd* button = getDlgItem(caption.m_iId);
    (button ? *button : createItem<CButton>(caption.m_iId)).setText(caption.m_pCaption);
  }
}

// The single table linking controls to members. It is rebuilt on each call and points into this
// object; assigning a whole new record to m_Values keeps those addresses valid.
std::vector<CSettingsDialog::SField> CSettingsDialog::fields()
{
  SSdsDescription& v = m_Values;
  return {
      {IDC_LOGIN, &v.m_sLogin},
      {IDC_PASSWORD, &v.m_sPassword},
      {IDC_RANKED, &v.m_bRanked},
      {IDC_COOPERATIVE, &m_bCooperative},
      {IDC_DOGFIGHT, &v.m_bDogfight},
      {IDC_BAN_TIMEOUT, &v.m_iBanTimeout},
      {IDC_LOBBY_TIMER, &v.m_iLobbyTimer},
      {IDC_COOP_QUORUM, &v.m_iCoopQuorum},
      {IDC_ALLOW_MOUSE_JOY, &v.m_bAllowMouseJoy},
      {IDC_KILL_NOTIFICATION, &v.m_bKillNotification},
      {IDC_FRIENDLY_FIRE_RETURN, &v.m_bFriendlyFireReturn},
      {IDC_FINISH_IF_LANDED, &v.m_bFinishMissionIfLanded},
      {IDC_COALITION_BALANCER, &v.m_bCoalitionsBalancer},
      {IDC_LOCK_PAYLOADS, &v.m_bLockPayloads},
      {IDC_LOCK_SKINS, &v.m_bLockSkins},
      {IDC_LOCK_FUEL_LOADS, &v.m_bLockFuelLoads},
      {IDC_LOCK_WEAPON_MODS, &v.m_bLockWeaponModes},
      {IDC_LOCK_TANK_AIM, &v.m_bLockPlayerTankAIaimAtObj},
      {IDC_LOCK_INJECTORS, &v.m_bLockInjectors},
      {IDC_ALLOW_MARSHALS, &v.m_bAllowMarshals},
      {IDC_USE_MARSHALS_RESTRICTION, &v.m_bUseMarshalsRestriction},
      {IDC_ALLOWED_MARSHALS, &v.m_sAllowedMarshals},
      {IDC_PENALTY_TIMEOUT, &v.m_iPenaltyTimeout},
      {IDC_RESPAWN_TIMEOUT, &v.m_iRespawnTimeout},
      {IDC_COALITION_CHANGE_TIMEOUT, &v.m_iCoalitionChangeTimeout},
      {IDC_FINISH_MISSION_TIMEOUT, &v.m_iFinishMissionTimeout},
      {IDC_MISSION_END_TIMEOUT, &v.m_iMissionEndTimeout},
      {IDC_IDLE_KICK_TIMEOUT, &v.m_iIdleKickTimeout},
      {IDC_IDLE_UNLIMITED, &m_bIdleUnlimited},
      {IDC_TEAM_POINTS, &v.m_iTdmPointsPerRound},
      {IDC_ROUND_TIME, &v.m_iTdmRoundTime},
      {IDC_ROUND_UNLIMITED, &m_bRoundUnlimited},
      {IDC_SERVER_NAME, &v.m_sServerName},
      {IDC_SERVER_DESC, &v.m_sServerDesc},
      {IDC_PROTECTION, &v.m_sProtection},
      {IDC_VOICE_SERVER, &v.m_sSrsCommServer},
      {IDC_MAX_CLIENTS, &v.m_iMaxClients},
      {IDC_MAX_CLIENT_PING, &v.m_iMaxClientPing},
      {IDC_SHUTDOWN_LOADS, &v.m_iShutdownLoads},
      {IDC_EXTERNAL, &v.m_bExternalIP},
      {IDC_RANDOM_ROTATION, &v.m_bRandomRotation},
      {IDC_RELOAD_NOW, &m_bReloadNow},
      {IDC_SERVER_IP, &v.m_sServerIP},
      {IDC_DOWNLOAD_LIMIT, &v.m_iDownloadLimit},
      {IDC_UPLOAD_LIMIT, &v.m_iUploadLimit},
      {IDC_DOWNLOADER_PORT, &v.m_iDownloaderPort},
      {IDC_TCP_PORT, &v.m_iTCPPort},
      {IDC_UDP_PORT, &v.m_iUDPPort},
      {IDC_PING_UNLIMITED, &m_bPingUnlimited},
      {IDC_SHUTDOWN_UNLIMITED, &m_bShutdownUnlimited},
      {IDC_TACVIEW, &v.m_bTacviewRecord},
  };
}

void CSettingsDialog::DoDataExchange(CDataExchange& dx)
{
  for (const SField& field : fields())
    std::visit(
        [&](auto* value) {
          // The check is made at compile time for each pointer type, since DDX_Check takes the
          // bool and DDX_Text the strings and numbers.
          if constexpr (std::is_same_v<decltype(value), bool*>)
            DDX_Check(dx, field.m_iId, *value);
          else
            DDX_Text(dx, field.m_iId, *value);
        },
        field.m_Value);
  DDX_CBString(dx, IDC_PRESET, m_sPresetText);
}

BOOL CSettingsDialog::OnInitDialog()
{
  CDialog::OnInitDialog();
  applyPreset(1);
  OnPingUnlimitedClicked();
  OnRankedClicked();
  OnShutdownUnlimitedClicked();
  OnIdleUnlimitedClicked();
  OnRoundUnlimitedClicked();
  OnCooperativeClicked();
  // Both radio handlers set the same two groups of controls, so this last call decides their state
  // when the dialog opens.
  OnDogfightClicked();
  return TRUE;
}

bool CSettingsDialog::OnCommand(UINT id)
{
  switch (int(id))
  {
  // Not passed on to CDialog, so that OnSaveAndClose() decides whether the dialog ends. IDCANCEL
  // has no case and takes the default path.
  case IDOK: OnSaveAndClose(); break;
  case IDC_PRESET: OnPresetChanged(); break;
  case IDC_LOAD: OnLoad(); break;
  case IDC_ADD_MISSION: OnAddMission(); break;
  case IDC_DELETE_MISSION: OnDeleteMission(); break;
  case IDC_STOCK_MISSIONS: OnStockMissions(); break;
  case IDC_RANKED: OnRankedClicked(); break;
  case IDC_COOPERATIVE: OnCooperativeClicked(); break;
  case IDC_DOGFIGHT: OnDogfightClicked(); break;
  case IDC_PING_UNLIMITED: OnPingUnlimitedClicked(); break;
  case IDC_SHUTDOWN_UNLIMITED: OnShutdownUnlimitedClicked(); break;
  case IDC_IDLE_UNLIMITED: OnIdleUnlimitedClicked(); break;
  case IDC_ROUND_UNLIMITED: OnRoundUnlimitedClicked(); break;
  case IDC_REMOTE_CONSOLE: OnRemoteConsole(); break;
  case IDC_DIFFICULTY: OnDifficultySettings(); break;
  default: return CDialog::OnCommand(id);
  }
  return true;
}

void CSettingsDialog::loadSDS(const std::string& path)
{
  CFGREADER reader(path.c_str());
  SSdsDescription sds;
  loadSdsDescription(reader, sds, m_NetworkDefaults, m_pStockMissions);
  // Must be read before the assignment below overwrites it.
  bool random = m_Values.m_bRandomRotation;
  m_Values = sds;
  // Without a rotation block the box keeps its value.
  if (!reader.GetBlock("rotation"))
    m_Values.m_bRandomRotation = random;
  // These boxes are not part of the record and are derived from it. The -1 itself stays in the
  // field, where followUnlimited() replaces it once the box is cleared.
  m_bCooperative = !sds.m_bDogfight;
  m_bIdleUnlimited = sds.m_iIdleKickTimeout == -1;
  m_bRoundUnlimited = sds.m_iTdmRoundTime == -1;
  m_bPingUnlimited = sds.m_iMaxClientPing == -1;
  m_bShutdownUnlimited = sds.m_iShutdownLoads == -1;
  // Sets the preset text and the two dependent controls; the combo box shows the text after the
  // next updateData(false).
  applyPreset(sds.m_iPreset);
  m_Rotation.resetContent();
  for (const std::string& entry : sds.m_Rotation)
    m_Rotation.addString(entry);
  m_Difficulty.loadFromSDS(reader);
  m_RemoteConsole.m_bEnable = sds.m_bRconStart;
  m_RemoteConsole.m_sAddress = sds.m_sRconIP;
  m_RemoteConsole.m_iPort = sds.m_iRconPort;
  m_RemoteConsole.m_sLogin = sds.m_sRconLogin;
  m_RemoteConsole.m_sPassword = sds.m_sRconPassword;
  // While the dialog is not open, only the members and the rotation list are filled. When it is
  // open, the controls must be updated before the two handlers read them; OnLoad() runs the
  // others.
  if (isModal())
  {
    updateData(false);
    OnRoundUnlimitedClicked();
    OnIdleUnlimitedClicked();
  }
}

SSdsDescription CSettingsDialog::collect()
{
  // Works on a copy, so the -1 of an Unlimited box goes into the file's record while m_Values
  // keeps the number from the edit.
  SSdsDescription sds = m_Values;
  sds.m_iPreset = getPresetIndex();
  if (m_bPingUnlimited)
    sds.m_iMaxClientPing = -1;
  if (m_bShutdownUnlimited)
    sds.m_iShutdownLoads = -1;
  if (m_bIdleUnlimited)
    sds.m_iIdleKickTimeout = -1;
  if (m_bRoundUnlimited)
    sds.m_iTdmRoundTime = -1;
  // Replaces the rotation copied from m_Values, which does not follow changes made in the list
  // box.
  sds.m_Rotation = getRotation();
  sds.m_Switches = m_Difficulty.m_Switches;
  sds.m_bRconStart = m_RemoteConsole.m_bEnable;
  sds.m_sRconIP = m_RemoteConsole.m_sAddress;
  sds.m_iRconPort = m_RemoteConsole.m_iPort;
  sds.m_sRconLogin = m_RemoteConsole.m_sLogin;
  sds.m_sRconPassword = m_RemoteConsole.m_sPassword;
  return sds;
}

bool CSettingsDialog::writeSDS()
{
  if (!writeSdsFile(m_sSDSPath, collect()))
  {
    MessageBox("Failed to open sds file", "SDS error", MB_OK);
    return false;
  }
  // Set only after a successful write; a failure leaves the flag as it was.
  m_bWritten = true;
  return true;
}

std::vector<std::string> CSettingsDialog::getRotation() const
{
  std::vector<std::string> rotation;
  for (int i = 0; i < m_Rotation.getCount(); ++i)
    rotation.push_back(m_Rotation.getText(i));
  return rotation;
}

int CSettingsDialog::getPresetIndex() const
{
  // Compares the text in the control and not m_sPresetText, so a new choice counts before any
  // updateData(true).
  std::string text = getItem<CComboBox>(IDC_PRESET)->getText();
  for (int i = 0; i < 3; ++i)
    if (text == sdsPresetName(i))
      return i;
  return -1;
}

void CSettingsDialog::applyPreset(int index)
{
  // An index outside 0 to 2 is treated as custom.
  if (index < 0 || index >= 3)
    index = 0;
  m_sPresetText = sdsPresetName(index);
  // Normal and expert bring their own difficulty, so the button for editing it is disabled and the
  // ranked box becomes available; custom does the reverse.
  bool fixed = index == 1 || index == 2;
  getDlgItem(IDC_DIFFICULTY)->enable(!fixed);
  getDlgItem(IDC_RANKED)->enable(fixed);
}

void CSettingsDialog::OnPresetChanged()
{
  int index = getPresetIndex();
  // Without this test applyPreset() would turn an unknown text into custom.
  if (index != -1)
    applyPreset(index);
}

void CSettingsDialog::OnLoad()
{
  CFileDialog chooser(true, "", "", OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR, SDS_FILTER);
  if (chooser.doModal() != IDOK)
    return;
  // Remembering the path makes a later save go to the same file without asking.
  m_sSDSPath = chooser.getPathName();
  loadSDS(m_sSDSPath);
  // The handlers below look at the check boxes, which show the loaded values only after this call.
  updateData(false);
  OnRankedClicked();
  OnPingUnlimitedClicked();
  OnShutdownUnlimitedClicked();
  // One radio handler is enough here, since loadSDS() sets exactly one of the two modes.
  OnCooperativeClicked();
}

void CSettingsDialog::OnSaveAndClose()
{
  // A value the member cannot take keeps the dialog open; nothing is written from stale members.
  if (!updateData(true))
    return;
  // The dialog is already ending when the file chooser appears, so cancelling the chooser closes
  // it without writing, and hasWrittenFile() tells the caller.
  endDialog(IDOK);
  if (m_sSDSPath.empty())
  {
    CFileDialog chooser(false, "*.sds", "", OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR, SDS_FILTER);
    if (chooser.doModal() != IDOK)
      return;
    m_sSDSPath = chooser.getPathName();
  }
  int index = getPresetIndex();
  // Each choice other than custom, including an unrecognised text, goes through applySavePreset().
  if (index != 0)
  {
    SSdsDescription sds = collect();
    applySavePreset(sds);
    // writeSDS() collects a new record from the members, so changes made to this local one reach
    // the file only if copied back. A further value changed by applySavePreset() would need its
    // own line here.
    m_Difficulty.m_Switches = sds.m_Switches;
    m_Values.m_iPenaltyTimeout = sds.m_iPenaltyTimeout;
    m_Values.m_iCoalitionChangeTimeout = sds.m_iCoalitionChangeTimeout;
    m_Values.m_bFinishMissionIfLanded = sds.m_bFinishMissionIfLanded;
  }
  else
    updateData(true);
  writeSDS();
}

void CSettingsDialog::OnAddMission()
{
  CFileDialog chooser(true, "", "", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, MISSION_FILTER);
  if (chooser.doModal() != IDOK)
    return;
  std::string entry;
  if (!rotationEntry(chooser.getPathName(), entry))
  {
    MessageBox("A rotation mission must lie in the folder data/Multiplayer: " + chooser.getPathName(), "Add mission",
               MB_OK | MB_ICONWARNING);
    return;
  }
  // A file name without an extension is accepted above but yields an empty entry, and nothing is
  // added.
  if (!entry.empty())
    m_Rotation.addString(entry);
}

void CSettingsDialog::OnDeleteMission()
{
  int selected = m_Rotation.getCurSel();
  if (selected < 0)
    return;
  int left = m_Rotation.deleteString(selected);
  // Keeps the selection in place for repeated deletes, or moves it to the new last entry: deleting
  // index 2 of three leaves two, and min(2, 1) selects 1.
  if (left > 0)
    m_Rotation.setCurSel(std::min(selected, left - 1));
}

bool CSettingsDialog::isStock(const std::string& text) const
{
  // The lookup uses the lower-case text, so the case of a rotation entry does not matter. Without
  // a map no entry counts as stock.
  return m_pStockMissions && m_pStockMissions->count(lowerAscii(text)) != 0;
}

void CSettingsDialog::OnStockMissions()
{
  // Each stock entry travels with its rotation index. With A, x, B, where x is not stock, the
  // dialog gets (0, A) and (2, B). If the user removes A and adds C, it returns (2, B) and (-1,
  // C); index 0 is deleted, C is appended, and the result is x, B, C.
  std::vector<TPickedMission> picked;
  for (int i = 0; i < m_Rotation.getCount(); ++i)
    if (isStock(m_Rotation.getText(i)))
      picked.emplace_back(i, m_Rotation.getText(i));
  CStockMissionsDialog dialog(m_pStockMissions, std::move(picked));
  if (dialog.doModal() != IDOK)
    return;
  std::set<int> kept;
  for (const TPickedMission& pick : dialog.getPicked())
    if (pick.first >= 0)
      kept.insert(pick.first);
  // From the end, so the indexes from before the dialog still name their entries.
  for (int i = m_Rotation.getCount() - 1; i >= 0; --i)
    if (isStock(m_Rotation.getText(i)) && !kept.count(i))
      m_Rotation.deleteString(i);
  // Additions come after the deletions, because the kept indexes refer to the old list and a new
  // stock entry would be deleted as not kept.
  for (const TPickedMission& pick : dialog.getPicked())
    if (pick.first < 0)
      m_Rotation.addString(pick.second);
}

void CSettingsDialog::OnRankedClicked()
{
  bool ranked = getItem<CButton>(IDC_RANKED)->getCheck() == BST_CHECKED;
  getDlgItem(IDC_ADD_MISSION)->enable(!ranked);
  // Without a stock map isStock() is false for each entry, and the loop below would empty the
  // rotation.
  if (!ranked || !m_pStockMissions)
    return;
  // Runs backwards so that a deletion does not shift the entries still to be tested.
  for (int i = m_Rotation.getCount() - 1; i >= 0; --i)
    if (!isStock(m_Rotation.getText(i)))
      m_Rotation.deleteString(i);
}

void CSettingsDialog::OnCooperativeClicked()
{
  bool own = getItem<CButton>(IDC_COOPERATIVE)->getCheck() == BST_CHECKED;
  for (int id : COOPERATIVE_SET)
    getDlgItem(id)->enable(own);
  for (int id : DOGFIGHT_SET)
    getDlgItem(id)->enable(!own);
}

void CSettingsDialog::OnDogfightClicked()
{
  bool own = getItem<CButton>(IDC_DOGFIGHT)->getCheck() == BST_CHECKED;
  for (int id : DOGFIGHT_SET)
    getDlgItem(id)->enable(own);
  for (int id : COOPERATIVE_SET)
    getDlgItem(id)->enable(!own);
}

void CSettingsDialog::followUnlimited(int box, int edit, int fallback)
{
  bool unlimited = getItem<CButton>(box)->getCheck() == BST_CHECKED;
  CWnd* field = getDlgItem(edit);
  field->enable(!unlimited);
  // Only a number below zero is replaced: with fallback 300, "-1" becomes "300", while "0", "45"
  // and text that does not parse stay as typed.
  int value = 0;
  if (!unlimited && parseDialogInt(field->getText(), value) && value < 0)
    field->setText(std::to_string(fallback));
}

void CSettingsDialog::OnPingUnlimitedClicked()
{
  followUnlimited(IDC_PING_UNLIMITED, IDC_MAX_CLIENT_PING, 250);
}

void CSettingsDialog::OnShutdownUnlimitedClicked()
{
  followUnlimited(IDC_SHUTDOWN_UNLIMITED, IDC_SHUTDOWN_LOADS, 10);
}

void CSettingsDialog::OnIdleUnlimitedClicked()
{
  followUnlimited(IDC_IDLE_UNLIMITED, IDC_IDLE_KICK_TIMEOUT, 300);
}

void CSettingsDialog::OnRoundUnlimitedClicked()
{
  followUnlimited(IDC_ROUND_UNLIMITED, IDC_ROUND_TIME, 1800);
}

void CSettingsDialog::OnRemoteConsole()
{
  // The result is not needed here: collect() takes the settings from the members of this dialog
  // object, which lives as long as its owner.
  m_RemoteConsole.doModal();
}

void CSettingsDialog::OnDifficultySettings()
{
  m_Difficulty.doModal();
}
